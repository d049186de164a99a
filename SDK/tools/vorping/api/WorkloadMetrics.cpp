#include "SDK/tools/vorping/api/WorkloadMetrics.h"

namespace vorping_api {

namespace {
// The start of the minimum searches.
const double kMinimumStart = 268435455.0;
}

SubmissionMetrics computeSubmissionMetrics(const std::vector<vorping::TaskResultRecord>& records, uint64_t runStartUs,
                                           uint64_t lastFetchUs, uint64_t firstSendUs, uint64_t sendEndUs,
                                           int32_t efficiencyScale) {
    SubmissionMetrics metrics;
    // No output recorded: nothing to average, no task to keep.
    if (records.empty()) return metrics;
    double minRoundTrip = kMinimumStart;
    double maxRoundTrip = -1.0;
    double roundTripSum = 0;
    double processingSum = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const double roundTrip = records[i].roundTripMs();
        if (roundTrip < minRoundTrip) {
            minRoundTrip = roundTrip;
            metrics.minIndex = static_cast<int>(i);
        }
        if (roundTrip > maxRoundTrip) {
            maxRoundTrip = roundTrip;
            metrics.maxIndex = static_cast<int>(i);
        }
        roundTripSum += roundTrip;
        processingSum += records[i].processingMs();
    }
    const double n = static_cast<double>(records.size());
    metrics.minRoundTrip = metrics.minIndex >= 0 ? minRoundTrip : -1.0;
    metrics.maxRoundTrip = maxRoundTrip;
    metrics.averageProcessingTime = processingSum / n;
    const double elapsed = static_cast<double>(lastFetchUs - runStartUs) * 0.001;
    if (elapsed != 0) metrics.cpuEfficiency = (processingSum * 100 / elapsed) * efficiencyScale;
    metrics.averageRoundTrip = roundTripSum / n;
    const double sendSpan = static_cast<double>(sendEndUs - firstSendUs) * 0.001 * 0.001;
    if (sendSpan != 0) metrics.submissionRate = n / sendSpan;
    return metrics;
}

LatencyMetrics computeLatencyMetrics(const std::vector<vorping::TaskResultRecord>& records) {
    LatencyMetrics metrics;
    if (records.empty()) return metrics;
    double minLatency = kMinimumStart;
    double maxLatency = -1.0;
    double minRoundTrip = kMinimumStart;
    double maxRoundTrip = -1.0;
    double latencySum = 0;
    double processingSum = 0;
    double roundTripSum = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const double roundTrip = records[i].roundTripMs();
        const double processing = records[i].processingMs();
        const double latency = roundTrip - processing;
        latencySum += latency;
        processingSum += processing;
        roundTripSum += roundTrip;
        if (latency < minLatency) {
            minLatency = latency;
            metrics.minIndex = static_cast<int>(i);
        }
        if (latency > maxLatency) {
            maxLatency = latency;
            metrics.maxIndex = static_cast<int>(i);
        }
        if (roundTrip < minRoundTrip) minRoundTrip = roundTrip;
        if (roundTrip > maxRoundTrip) maxRoundTrip = roundTrip;
    }
    const double n = static_cast<double>(records.size());
    metrics.averageProcessingTime = processingSum / n;
    metrics.averageLatency = latencySum / n;
    metrics.averageRoundTrip = roundTripSum / n;
    metrics.minLatency = metrics.minIndex >= 0 ? minLatency : -1.0;
    metrics.maxLatency = maxLatency;
    metrics.minRoundTrip = minRoundTrip == kMinimumStart ? -1.0 : minRoundTrip;
    metrics.maxRoundTrip = maxRoundTrip;
    return metrics;
}

}  // namespace vorping_api
