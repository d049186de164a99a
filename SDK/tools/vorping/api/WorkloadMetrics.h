#ifndef VORPING_API_WORKLOADMETRICS_H
#define VORPING_API_WORKLOADMETRICS_H

#include "SDK/tools/vorping/TaskResultRecord.h"

#include <cstdint>
#include <vector>

// The metric step at the end of a run, apart from the workload so that any
// clock readings can be fed to it. Every figure not computed is -1.0 and an
// index not found is -1. A figure whose divisor is 0 stays -1.0: one fast
// task has a send span of 0, and the caller must not get an infinite rate.
namespace vorping_api {

struct SubmissionMetrics {
    double minRoundTrip = -1.0;
    double maxRoundTrip = -1.0;
    double averageRoundTrip = -1.0;
    double averageProcessingTime = -1.0;
    double cpuEfficiency = -1.0;
    double submissionRate = -1.0;
    int minIndex = -1;
    int maxIndex = -1;
};

struct LatencyMetrics {
    double minLatency = -1.0;
    double maxLatency = -1.0;
    double averageLatency = -1.0;
    double minRoundTrip = -1.0;
    double maxRoundTrip = -1.0;
    double averageRoundTrip = -1.0;
    double averageProcessingTime = -1.0;
    int minIndex = -1;
    int maxIndex = -1;
};

// Times are microsecond marks: the run's start, its last output fetch, the
// first task's send time and the end of the sending loop.
SubmissionMetrics computeSubmissionMetrics(const std::vector<vorping::TaskResultRecord>& records, uint64_t runStartUs,
                                           uint64_t lastFetchUs, uint64_t firstSendUs, uint64_t sendEndUs,
                                           int32_t efficiencyScale);

LatencyMetrics computeLatencyMetrics(const std::vector<vorping::TaskResultRecord>& records);

}  // namespace vorping_api

#endif
