// A workload's test runs, its records and metrics, and the queries on them.
#include "SDK/tools/vorping/api/ErrorRecords.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/tools/vorping/api/VorpingWorkload.h"
#include "SDK/tools/vorping/api/WorkloadMetrics.h"
#include "SDK/tools/vorping/vorpingMessages.h"

#include <ace/Guard_T.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace vorping_api {

namespace {

typedef ACE_Guard<ACE_Recursive_Thread_Mutex> Guard;

const int kLatencyTest = 2;
const int kCloseFlags = 1;

// Null when the copy cannot be made.
char* duplicate(const std::string& text) { return strdup(text.c_str()); }

}  // namespace

void VorpingWorkload::run(int32_t testType) {
    try {
        try {
            if (testType == 0 || testType == 1) {
                runSubmission();
            } else if (testType == kLatencyTest) {
                runLatency();
            }
        } catch (const std::bad_alloc&) {
            throwOutOfMemory();
        } catch (const kelo::KeloExceptionPtr&) {
            throw;
        } catch (const kelo::KeloException&) {
            throw;
        } catch (vp_Error_Info*) {
            throw;
        } catch (const std::exception& error) {
            // Any other failure ends the run with its text.
            throwGenericFailure("%s", error.what());
        } catch (...) {
            throwGenericFailure("Internal Error: The run ended with an unknown failure.");
        }
    } catch (const kelo::KeloExceptionPtr& error) {
        storeError(getError(error));
    } catch (const kelo::KeloException& error) {
        storeError(getError(error));
    } catch (vp_Error_Info* error) {
        storeError(error);
    } catch (...) {
        storeError(outOfMemoryRecord());
    }
}

void VorpingWorkload::storeError(vp_Error_Info* error) {
    Guard guard(lock_);
    vp_freeErrorInfo(&storedError_);
    storedError_ = error;
}

void VorpingWorkload::sendTask(int32_t taskNumber) {
    kelo::KeloSmartPtr<kelo::Session> session;
    {
        Guard guard(lock_);
        session = session_;
    }
    vorpingInputMessage input(taskNumber, inputSize_, outputSize_, runTime_, consumeCpu_, logTaskInfo_, 0);
    kelo::TaskSubmissionAttributes attributes;
    attributes.setTaskInput(&input);
    attributes.setTaskTag(taskTag_.c_str());
    if (!session) throwGenericFailure("Internal Error: The workload's session was closed.");
    kelo::KeloSmartPtr<kelo::TaskInputHandle> sent(session->sendTaskInput(attributes));
}

kelo::KeloSmartPtr<kelo::EnumItems> VorpingWorkload::fetchOne() {
    kelo::KeloSmartPtr<kelo::Session> session;
    {
        Guard guard(lock_);
        session = session_;
    }
    if (!session) throwGenericFailure("Internal Error: The workload's session was closed.");
    return kelo::KeloSmartPtr<kelo::EnumItems>(session->fetchTaskOutput(1, __constTimeoutInfinite()));
}

vorping::TaskResultRecord VorpingWorkload::recordOf(kelo::TaskOutputHandle& output) {
    if (!output.isSuccessful()) throw kelo::KeloExceptionPtr(output.getException());
    vorpingOutputMessage message;
    output.populateTaskOutput(&message);
    vorping::TaskResultRecord record;
    record.taskId = message.getTaskId();
    record.servicePid = message.getServicePid();
    record.computeHost = message.getComputeHost() != nullptr ? message.getComputeHost() : "";
    record.processingTimeUs = message.getProcessingTimeUs();
    return record;
}

void VorpingWorkload::append(const vorping::TaskResultRecord& record) {
    Guard guard(lock_);
    records_.push_back(record);
    ++completed_;
}

void VorpingWorkload::runSubmission() {
    {
        Guard guard(lock_);
        records_.clear();
        consumed_ = 0;
    }
    std::vector<uint64_t> sendTimes(static_cast<size_t>(numberOfTasks_), 0);
    {
        Guard guard(lock_);
        runStart_.set(now(true));
    }
    for (int32_t k = 1; k <= numberOfTasks_; ++k) {
        sendTimes[k - 1] = now(false).microseconds;
        sendTask(k);
        Guard guard(lock_);
        ++submitted_;
    }
    const uint64_t sendEnd = now(false).microseconds;
    for (int32_t i = 0; i < numberOfTasks_; ++i) {
        kelo::KeloSmartPtr<kelo::EnumItems> outputs = fetchOne();
        uint64_t fetched = 0;
        {
            Guard guard(lock_);
            lastFetch_.set(now(true));
            fetched = lastFetch_.microseconds;
        }
        kelo::KeloSmartPtr<kelo::TaskOutputHandle> output;
        while (outputs && outputs->getNext(output)) {
            vorping::TaskResultRecord record = recordOf(*output);
            // A task number the table has no entry for takes the run's start.
            record.submitTimeUs = record.taskId >= 1 && record.taskId <= numberOfTasks_
                                      ? sendTimes[record.taskId - 1]
                                      : runStart_.microseconds;
            record.receiveTimeUs = fetched;
            record.roundTripUs = record.receiveTimeUs - record.submitTimeUs;
            append(record);
        }
    }
    {
        kelo::KeloSmartPtr<kelo::Session> session;
        {
            Guard guard(lock_);
            session = session_;
        }
        if (session) session->close(kCloseFlags);
    }

    Guard guard(lock_);
    const SubmissionMetrics metrics = computeSubmissionMetrics(records_, runStart_.microseconds, lastFetch_.microseconds,
                                                               sendTimes[0], sendEnd, efficiencyScale_);
    averageProcessingTime_ = metrics.averageProcessingTime;
    cpuEfficiency_ = metrics.cpuEfficiency;
    averageRoundTrip_ = metrics.averageRoundTrip;
    submissionRate_ = metrics.submissionRate;
    minRoundTrip_ = metrics.minRoundTrip;
    maxRoundTrip_ = metrics.maxRoundTrip;
    if (metrics.minIndex >= 0) minRoundTripResult_ = makeTaskResult(metrics.minIndex);
    if (metrics.maxIndex >= 0) maxRoundTripResult_ = makeTaskResult(metrics.maxIndex);
    resultsComplete_ = true;
    purgeConsumed();
}

void VorpingWorkload::runLatency() {
    {
        Guard guard(lock_);
        records_.clear();
        consumed_ = 0;
    }
    std::vector<uint64_t> sendTimes(static_cast<size_t>(numberOfTasks_), 0);
    std::vector<uint64_t> receiveTimes(sendTimes.size(), 0);
    {
        Guard guard(lock_);
        runStart_.set(now(true));
    }
    for (int32_t k = 1; k <= numberOfTasks_; ++k) {
        sendTimes[k - 1] = now(false).microseconds;
        sendTask(k);
        kelo::KeloSmartPtr<kelo::EnumItems> outputs = fetchOne();
        receiveTimes[k - 1] = now(false).microseconds;
        {
            Guard guard(lock_);
            ++submitted_;
        }
        kelo::KeloSmartPtr<kelo::TaskOutputHandle> output;
        if (outputs && outputs->getNext(output)) {
            vorping::TaskResultRecord record = recordOf(*output);
            record.submitTimeUs = sendTimes[k - 1];
            record.receiveTimeUs = receiveTimes[k - 1];
            append(record);
        }
    }
    {
        Guard guard(lock_);
        lastFetch_.set(now(true));
    }
    {
        kelo::KeloSmartPtr<kelo::Session> session;
        {
            Guard guard(lock_);
            session = session_;
        }
        if (session) session->close(kCloseFlags);
    }

    Guard guard(lock_);
    const LatencyMetrics metrics = computeLatencyMetrics(records_);
    averageProcessingTime_ = metrics.averageProcessingTime;
    averageLatency_ = metrics.averageLatency;
    averageRoundTrip_ = metrics.averageRoundTrip;
    minLatency_ = metrics.minLatency;
    maxLatency_ = metrics.maxLatency;
    minRoundTrip_ = metrics.minRoundTrip;
    maxRoundTrip_ = metrics.maxRoundTrip;
    if (metrics.minIndex >= 0) minLatencyResult_ = makeTaskResult(metrics.minIndex);
    if (metrics.maxIndex >= 0) maxLatencyResult_ = makeTaskResult(metrics.maxIndex);
    resultsComplete_ = true;
}

void VorpingWorkload::fillResult(const vorping::TaskResultRecord& record, vp_Task_Result& entry) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", record.taskId);
    entry.taskId = duplicate(number);
    entry.computeHost = duplicate(record.computeHost);
    if (entry.taskId == nullptr || entry.computeHost == nullptr) throwOutOfMemory();
    entry.processingTime = record.processingMs();
    if (testType_ == kLatencyTest) {
        entry.taskLatency = record.overheadMs();
        entry.roundTrip = -1.0;
    } else {
        entry.taskLatency = -1.0;
        entry.roundTrip = record.roundTripMs();
    }
    entry.servicePid = record.servicePid;
}

vp_Task_Result* VorpingWorkload::makeTaskResult(int index) {
    vp_Task_Result* results = static_cast<vp_Task_Result*>(std::calloc(2, sizeof(vp_Task_Result)));
    if (results == nullptr) throwOutOfMemory();
    try {
        fillResult(records_[static_cast<size_t>(index)], results[0]);
    } catch (...) {
        vp_freeTaskResults(&results);
        throw;
    }
    return results;
}

void VorpingWorkload::purgeConsumed() {
    Guard guard(lock_);
    if (!resultsComplete_) return;
    records_.erase(records_.begin(), records_.begin() + consumed_);
    consumed_ = 0;
}

void VorpingWorkload::getNextResults(int32_t maximum, vp_Task_Result** results, int32_t* count) {
    Guard guard(lock_);
    // A negative maximum counts as 0: only the terminating entry.
    if (maximum < 0) maximum = 0;
    const int32_t available = static_cast<int32_t>(records_.size()) - consumed_;
    const int32_t taken = available <= maximum ? available : maximum;
    vp_Task_Result* array = static_cast<vp_Task_Result*>(std::calloc(static_cast<size_t>(taken) + 1, sizeof(vp_Task_Result)));
    if (array == nullptr) throwOutOfMemory();
    try {
        for (int32_t i = 0; i < taken; ++i) fillResult(records_[static_cast<size_t>(consumed_ + i)], array[i]);
    } catch (...) {
        vp_freeTaskResults(&array);
        throw;
    }
    // Handed out only once the whole array is made.
    consumed_ += taken;
    purgeConsumed();
    *results = array;
    *count = taken;
}

void VorpingWorkload::getMetrics(vp_Workload_Metrics& metrics) {
    Guard guard(lock_);
    char* startTime = duplicate(kelo::formatDateTime(runStart_.date.get()));
    char* endTime = duplicate(kelo::formatDateTime(lastFetch_.date.get()));
    if (startTime == nullptr || endTime == nullptr) {
        std::free(startTime);
        std::free(endTime);
        throwOutOfMemory();
    }
    metrics.cpuEfficiency = cpuEfficiency_;
    metrics.minLatency = minLatency_;
    metrics.maxLatency = maxLatency_;
    metrics.averageLatency = averageLatency_;
    metrics.minRoundTrip = minRoundTrip_;
    metrics.maxRoundTrip = maxRoundTrip_;
    metrics.averageRoundTrip = averageRoundTrip_;
    metrics.startTime = startTime;
    metrics.endTime = endTime;
    metrics.submissionRate = submissionRate_;
    metrics.averageProcessingTime = averageProcessingTime_;
    // No fetch recorded yet (a latency run marks it at its end): 0, not the
    // start subtracted from zero.
    metrics.elapsedTime = lastFetch_.microseconds == 0
                              ? 0.0
                              : static_cast<double>(lastFetch_.microseconds - runStart_.microseconds) * 0.001;
}

void VorpingWorkload::getAssociatedResult(int32_t metric, vp_Task_Result** result) {
    Guard guard(lock_);
    vp_Task_Result* kept = nullptr;
    switch (metric) {
    case 0: kept = minLatencyResult_; break;
    case 1: kept = maxLatencyResult_; break;
    case 2: kept = minRoundTripResult_; break;
    case 3: kept = maxRoundTripResult_; break;
    default: throwGenericFailure("Metric (%d) is not a valid metric.", metric);
    }
    if (kept == nullptr) {
        throwGenericFailure("No result available for metric (%d). Either the metric is not yet calculated or the "
                            "metric is not valid for the test specified.",
                            metric);
    }
    vp_Task_Result* copy = cloneResult(kept);
    if (copy == nullptr) throwOutOfMemory();
    *result = copy;
}

}  // namespace vorping_api
