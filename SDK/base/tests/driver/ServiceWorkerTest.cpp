// The service driver's worker alone: what the reader queues reaches the
// serving function in arrival order with its opcode, whether its queue entry
// was made for it or was one the worker had emptied before.
#include "SDK/base/driver/ServiceWorker.h"
#include "interfaces/instance/SiOpCodes.h"
#include "interfaces/instance/SiRequests.h"
#include "testing/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Each request carries its number as its time-out.
uint32_t opCodeOf(uint32_t number) { return number % 3 == 0 ? si::OP_BIND : si::OP_INVOKE; }

TEST(ServiceWorkerTest, RequestsReachTheServerInArrivalOrderWithTheirOpCodes) {
    std::mutex lock;
    std::vector<std::pair<uint32_t, uint32_t>> served;
    kelo::ServiceWorker worker([&](uint32_t opCode, si::BasicServiceRequest* request) {
        std::unique_ptr<si::BasicServiceRequest> owned(request);
        std::lock_guard<std::mutex> guard(lock);
        served.emplace_back(opCode, owned->getTimeout());
        return opCode == si::OP_DEREGISTER;
    });
    ASSERT_EQ(0, worker.start(nullptr, 0));
    const uint32_t requests = 10000;
    for (uint32_t number = 1; number <= requests; ++number) {
        ASSERT_TRUE(worker.put(opCodeOf(number), new si::BasicServiceRequest(number)));
        // Bursts that queue up, and waits that let the worker hand its entry back.
        if (number % 1000 == 0) {
            ASSERT_TRUE(testing_util::eventually([&] {
                std::lock_guard<std::mutex> guard(lock);
                return served.size() == number;
            }));
        }
    }
    ASSERT_TRUE(worker.put(si::OP_DEREGISTER, new si::BasicServiceRequest(0)));
    ASSERT_TRUE(worker.waitForEnd(std::chrono::seconds(10)));
    worker.join();
    // The last request ended the worker: nothing more is taken.
    std::unique_ptr<si::BasicServiceRequest> refused(new si::BasicServiceRequest(1));
    EXPECT_FALSE(worker.put(si::OP_INVOKE, refused.get()));

    ASSERT_EQ(requests + 1, served.size());
    for (uint32_t number = 1; number <= requests; ++number) {
        ASSERT_EQ(std::make_pair(opCodeOf(number), number), served[number - 1]) << number;
    }
    EXPECT_EQ(std::make_pair(static_cast<uint32_t>(si::OP_DEREGISTER), 0u), served.back());
}

// Counts its deletions.
struct TrackedRequest : si::BasicServiceRequest {
    explicit TrackedRequest(std::atomic<int>& deleted) : deleted_(deleted) {}
    ~TrackedRequest() override { ++deleted_; }
    std::atomic<int>& deleted_;
};

TEST(ServiceWorkerTest, AStopEndsTheWorkerAfterTheRequestInHandAndFreesTheQueuedOnesUnserved) {
    std::atomic<int> served{0}, deleted{0};
    std::promise<void> inHand, release;
    std::shared_future<void> released = release.get_future().share();
    kelo::ServiceWorker worker([&](uint32_t, si::BasicServiceRequest* request) {
        std::unique_ptr<si::BasicServiceRequest> owned(request);
        if (++served == 1) {
            inHand.set_value();
            released.wait();
        }
        return false;
    });
    ASSERT_EQ(0, worker.start(nullptr, 0));
    ASSERT_TRUE(worker.put(si::OP_INVOKE, new TrackedRequest(deleted)));
    ASSERT_EQ(std::future_status::ready, inHand.get_future().wait_for(std::chrono::seconds(10)));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(worker.put(si::OP_INVOKE, new TrackedRequest(deleted)));
    worker.stop();
    release.set_value();
    ASSERT_TRUE(worker.waitForEnd(std::chrono::seconds(10)));
    worker.join();
    EXPECT_EQ(1, served.load());
    EXPECT_EQ(4, deleted.load()) << "the one served and the three freed unserved";
}

TEST(ServiceWorkerTest, AStopWakesAnIdleWorker) {
    kelo::ServiceWorker worker([](uint32_t, si::BasicServiceRequest* request) {
        delete request;
        return false;
    });
    ASSERT_EQ(0, worker.start(nullptr, 0));
    // Long enough for the worker to have spun and gone to sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    worker.stop();
    EXPECT_TRUE(worker.waitForEnd(std::chrono::seconds(10)));
    worker.join();
}

}  // namespace
