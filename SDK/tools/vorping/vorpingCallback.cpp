#include "SDK/tools/vorping/vorpingCallback.h"

#include "SDK/tools/vorping/vorpingClient.h"
#include "SDK/tools/vorping/vorpingDetailReport.h"
#include "SDK/tools/vorping/vorpingMessages.h"

#include <iomanip>
#include <iostream>

vorpingCallback::vorpingCallback(bool displayDetail, const std::string& testType)
    : displayDetail_(displayDetail), testType_(testType) {}

vorpingCallback::~vorpingCallback() = default;

void vorpingCallback::printLiveLine(const vorping::TaskResultRecord& record) {
    bool firstOfRun = false;
    {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        firstOfRun = records_.empty();
    }
    const bool overhead = testType_ == kTestTaskOverhead;
    std::cout << std::left << std::fixed;
    if (firstOfRun) {
        std::cout << std::setprecision(1) << std::setw(13) << "ExecHostName" << std::setw(7) << "SI-PID"
                  << std::setw(7) << "TaskID" << std::setw(14) << "Execution(ms) " << std::setw(14)
                  << (overhead ? "TaskLatency(ms)" : "TaskRoundtrip(ms)") << std::endl;
    }
    std::cout << std::setprecision(3) << std::setw(13) << record.computeHost.substr(0, 12) << std::setw(7)
              << record.servicePid << std::setw(7) << record.taskId << std::setw(14) << record.processingMs()
              << std::setw(14) << (overhead ? record.overheadMs() : record.roundTripMs()) << std::endl;
}

void vorpingCallback::onResponse(kelo::KeloSmartPtr<kelo::TaskOutputHandle>& output) {
    vorping::TaskResultRecord record;
    bool complete = false;
    try {
        if (output->isSuccessful()) {
            vorpingOutputMessage message;
            output->populateTaskOutput(&message);
            record.taskId = message.getTaskId();
            record.servicePid = message.getServicePid();
            record.computeHost = message.getComputeHost() != nullptr ? message.getComputeHost() : "";
            record.processingTimeUs = message.getProcessingTimeUs();
            record.receiveTimeUs = kelo::getCurrentTime(false).microseconds;
            int32_t tasks = 0;
            {
                std::lock_guard<std::recursive_mutex> hold(lock_);
                tasks = static_cast<int32_t>(sendTimesUs_.size());
                if (record.taskId >= 1 && record.taskId <= tasks) {
                    record.submitTimeUs = sendTimesUs_[record.taskId - 1];
                    complete = true;
                }
            }
            if (!complete) {
                std::cout << taskNumberOutsideText(record.taskId, tasks) << std::endl;
            } else if (displayDetail_) {
                printLiveLine(record);
            }
        } else {
            kelo::KeloExceptionPtr error(output->getException());
            std::cout << "Task failed: " << error->what() << std::endl;
        }
    } catch (kelo::KeloException& e) {
        std::cout << "Exception occurred in OnResponse() : " << e.what() << std::endl;
    }
    std::lock_guard<std::recursive_mutex> hold(lock_);
    ++responseCount_;
    if (complete) {
        records_.push_back(record);
    }
}

void vorpingCallback::onException(kelo::KeloException& exception) {
    std::cout << "An exception occurred on the callback.\nDetails : " << exception.what() << std::endl;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    exceptionSeen_ = true;
}

int32_t vorpingCallback::getResponseCount() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return responseCount_;
}

bool vorpingCallback::noExceptionSeen() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return !exceptionSeen_;
}

void vorpingCallback::reset() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    responseCount_ = 0;
    records_.clear();
}

void vorpingCallback::beginRun(int32_t tasks) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    sendTimesUs_.assign(tasks > 0 ? static_cast<size_t>(tasks) : 0, 0);
}

void vorpingCallback::noteSendTime(int32_t taskIndex, uint64_t sendTimeUs) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (taskIndex >= 0 && static_cast<size_t>(taskIndex) < sendTimesUs_.size()) {
        sendTimesUs_[taskIndex] = sendTimeUs;
    }
}

void vorpingCallback::copyRecords(std::vector<vorping::TaskResultRecord>& out) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    out.insert(out.end(), records_.begin(), records_.end());
}
