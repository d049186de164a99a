#include "testing/RecordingConsumer.h"

#include "base/VorException.h"

#include <chrono>

namespace testing_util {

void RecordingConsumer::answerNext(int32_t result) {
    std::lock_guard<std::mutex> guard(mutex_);
    answers_.push_back(result);
}

std::vector<RecordingConsumer::Grant> RecordingConsumer::grants() {
    std::lock_guard<std::mutex> guard(mutex_);
    return grants_;
}

std::vector<RecordingConsumer::Reclaim> RecordingConsumer::reclaims() {
    std::lock_guard<std::mutex> guard(mutex_);
    return reclaims_;
}

bool RecordingConsumer::waitForGrants(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return grants_.size() >= count; });
}

bool RecordingConsumer::waitForReclaims(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return reclaims_.size() >= count; });
}

int32_t RecordingConsumer::onResource(Ref<IXrmRes> resource) {
    int32_t answer = 0;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        grants_.push_back(Grant{resource, std::this_thread::get_id()});
        if (!answers_.empty()) {
            answer = answers_.front();
            answers_.pop_front();
        }
        changed_.notify_all();
    }
    if (answer < 0)
        vor::setLastError(new VorErrorInfo(answer, vor::location(__FILE__, __LINE__), ACE_CString(),
                                           "the recording consumer refused the slot", vor::ArgList()));
    return answer;
}

int32_t RecordingConsumer::onReclaimForce(Ref<IXrmRes>) { return 0; }

int32_t RecordingConsumer::onReclaimResource(const std::vector<ACE_CString>& hosts, int gracePeriod, bool keepRunning,
                                             int releaseOnReclam) {
    Reclaim reclaim{{}, gracePeriod, keepRunning, releaseOnReclam};
    for (const ACE_CString& host : hosts) reclaim.hosts.push_back(host.c_str());
    std::lock_guard<std::mutex> guard(mutex_);
    reclaims_.push_back(reclaim);
    changed_.notify_all();
    return 0;
}

void RecordingReleaseCallback::onRelease(int32_t status) {
    std::lock_guard<std::mutex> guard(mutex_);
    statuses_.push_back(status);
}

std::vector<int32_t> RecordingReleaseCallback::statuses() {
    std::lock_guard<std::mutex> guard(mutex_);
    return statuses_;
}

}  // namespace testing_util
