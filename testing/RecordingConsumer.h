#ifndef TESTING_RECORDINGCONSUMER_H
#define TESTING_RECORDINGCONSUMER_H

#include "resource/IResReleaseCallback.h"
#include "resource/IResourceConsumer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_util {

// A resource consumer that records what the resource manager tells it, from
// any thread. It keeps the contract of the session manager's consumer:
// onResource answers the next scripted result (0 when none is left), and a
// negative one leaves an error (code = the result) as the thread's last error.
class RecordingConsumer : public IResourceConsumer {
public:
    struct Grant {
        Ref<IXrmRes> resource;
        std::thread::id thread;
    };
    struct Reclaim {
        std::vector<std::string> hosts;
        int gracePeriod;
        bool keepRunning;
        int releaseOnReclam;
    };

    void answerNext(int32_t result);
    std::vector<Grant> grants();
    std::vector<Reclaim> reclaims();
    // True once at least count grants (reclaims) arrived within the time.
    bool waitForGrants(size_t count, int timeoutMs = 5000);
    bool waitForReclaims(size_t count, int timeoutMs = 5000);

    int32_t onResource(Ref<IXrmRes> resource) override;
    int32_t onReclaimForce(Ref<IXrmRes> resource) override;
    int32_t onReclaimResource(const std::vector<ACE_CString>& hosts, int gracePeriod, bool keepRunning,
                              int releaseOnReclam) override;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<int32_t> answers_;
    std::vector<Grant> grants_;
    std::vector<Reclaim> reclaims_;
};

// A release callback that records every status it is told; like the session
// manager's, it calls nothing back.
class RecordingReleaseCallback : public IResReleaseCallback {
public:
    void onRelease(int32_t status) override;
    std::vector<int32_t> statuses();

private:
    std::mutex mutex_;
    std::vector<int32_t> statuses_;
};

}  // namespace testing_util

#endif
