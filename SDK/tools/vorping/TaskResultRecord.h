#ifndef SDK_TOOLS_VORPING_TASKRESULTRECORD_H
#define SDK_TOOLS_VORPING_TASKRESULTRECORD_H

#include <cstdint>
#include <string>

// One task's measurement: who ran it and the client's clock around it. In a
// namespace of its own: the session manager's wire record has the same name.
namespace vorping {

struct TaskResultRecord {
    int32_t taskId = 0;
    int32_t servicePid = 0;
    std::string computeHost;
    uint64_t submitTimeUs = 0;
    uint64_t receiveTimeUs = 0;
    double processingTimeUs = 0;
    // Filled by the workload library only; the client derives it where it prints it.
    uint64_t roundTripUs = 0;

    // The difference is unsigned: a clock set back shows as a huge round trip.
    double roundTripMs() const { return static_cast<double>(receiveTimeUs - submitTimeUs) * 0.001; }
    double processingMs() const { return processingTimeUs * 0.001; }
    double overheadMs() const { return roundTripMs() - processingMs(); }
};

}  // namespace vorping

#endif
