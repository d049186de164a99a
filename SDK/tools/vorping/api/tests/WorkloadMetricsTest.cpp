// The metric step of a run fed with chosen records and clock readings.
#include "SDK/tools/vorping/api/WorkloadMetrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using vorping::TaskResultRecord;
using vorping_api::computeLatencyMetrics;
using vorping_api::computeSubmissionMetrics;

// A record sent at submitUs that came back roundTripMs later, processed in processingMs.
TaskResultRecord record(int task, uint64_t submitUs, double roundTripMs, double processingMs) {
    TaskResultRecord r;
    r.taskId = task;
    r.submitTimeUs = submitUs;
    r.receiveTimeUs = submitUs + static_cast<uint64_t>(roundTripMs * 1000);
    r.processingTimeUs = processingMs * 1000;
    return r;
}

TEST(SubmissionMetricsTest, Figures) {
    // Two tasks of 250 ms processing each over 1000 ms elapsed; sent over 2 ms.
    const std::vector<TaskResultRecord> records{record(1, 1000000, 30, 250), record(2, 1001000, 10, 250),
                                                record(3, 1002000, 10, 0), record(4, 1002000, 30, 0)};
    struct Case {
        int32_t scale;
        double efficiency;
    } cases[] = {{1, 50.0}, {2, 100.0}};
    for (const Case& c : cases) {
        const auto m = computeSubmissionMetrics(records, 1000000, 2000000, 1000000, 1002000, c.scale);
        EXPECT_DOUBLE_EQ(c.efficiency, m.cpuEfficiency) << c.scale;
        EXPECT_DOUBLE_EQ(10.0, m.minRoundTrip);
        EXPECT_DOUBLE_EQ(30.0, m.maxRoundTrip);
        EXPECT_DOUBLE_EQ(20.0, m.averageRoundTrip);
        EXPECT_DOUBLE_EQ(125.0, m.averageProcessingTime);
        EXPECT_DOUBLE_EQ(2000.0, m.submissionRate);  // 4 tasks in 2 ms
        // Ties keep the first record.
        EXPECT_EQ(1, m.minIndex);
        EXPECT_EQ(0, m.maxIndex);
    }
}

// One fast task: the send span is 0 and, with the fetch at the start, so is
// the elapsed time. Neither gives an infinite figure or "nan".
TEST(SubmissionMetricsTest, ZeroDivisorsLeaveTheFigureUncomputed) {
    const std::vector<TaskResultRecord> one{record(1, 5000, 0, 0)};
    const auto m = computeSubmissionMetrics(one, 5000, 5000, 5000, 5000, 1);
    EXPECT_EQ(-1.0, m.submissionRate);
    EXPECT_EQ(-1.0, m.cpuEfficiency);
    for (double figure : {m.minRoundTrip, m.maxRoundTrip, m.averageRoundTrip, m.averageProcessingTime}) {
        EXPECT_TRUE(std::isfinite(figure));
        EXPECT_EQ(0.0, figure);
    }
    EXPECT_EQ(0, m.minIndex);
    EXPECT_EQ(0, m.maxIndex);
}

TEST(SubmissionMetricsTest, NoRecordsNoFigures) {
    const auto s = computeSubmissionMetrics({}, 1, 2, 1, 2, 1);
    EXPECT_EQ(-1, s.minIndex);
    EXPECT_EQ(-1, s.maxIndex);
    EXPECT_EQ(-1.0, s.averageRoundTrip);
    EXPECT_EQ(-1.0, s.cpuEfficiency);
    const auto l = computeLatencyMetrics({});
    EXPECT_EQ(-1, l.minIndex);
    EXPECT_EQ(-1.0, l.averageLatency);
}

TEST(LatencyMetricsTest, Figures) {
    // Latencies 20, 5, 5, 40.
    const std::vector<TaskResultRecord> records{record(1, 0, 30, 10), record(2, 0, 15, 10), record(3, 0, 6, 1),
                                                record(4, 0, 50, 10)};
    const auto m = computeLatencyMetrics(records);
    EXPECT_DOUBLE_EQ(5.0, m.minLatency);
    EXPECT_DOUBLE_EQ(40.0, m.maxLatency);
    EXPECT_DOUBLE_EQ(17.5, m.averageLatency);
    EXPECT_DOUBLE_EQ(6.0, m.minRoundTrip);
    EXPECT_DOUBLE_EQ(50.0, m.maxRoundTrip);
    EXPECT_DOUBLE_EQ(25.25, m.averageRoundTrip);
    EXPECT_DOUBLE_EQ(7.75, m.averageProcessingTime);
    EXPECT_EQ(1, m.minIndex);  // the first of the two 5 ms latencies
    EXPECT_EQ(3, m.maxIndex);
}

}  // namespace
