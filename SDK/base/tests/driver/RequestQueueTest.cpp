// The service worker's queue alone: arrival order across the ring's growth
// and wrap, a sleeping consumer woken by a request and by the close, and
// what the close leaves: refused requests, none handed out, the held ones freed.
#include "SDK/base/driver/RequestQueue.h"
#include "interfaces/instance/SiRequests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

using kelo::RequestQueue;

// Counts its deletions; its number is its time-out.
struct CountedRequest : si::BasicServiceRequest {
    CountedRequest(uint32_t number, std::atomic<int>& deleted) : si::BasicServiceRequest(number), deleted_(deleted) {}
    ~CountedRequest() override { ++deleted_; }
    std::atomic<int>& deleted_;
};

RequestQueue::Entry entryOf(uint32_t number, si::BasicServiceRequest* request) {
    RequestQueue::Entry entry;
    entry.opCode = number % 7;
    entry.request = request;
    return entry;
}

// The next entry's number, checked against its opcode; the request freed.
uint32_t popNumber(RequestQueue& queue) {
    RequestQueue::Entry entry;
    EXPECT_TRUE(queue.pop(entry));
    std::unique_ptr<si::BasicServiceRequest> owned(entry.request);
    const uint32_t number = owned ? owned->getTimeout() : 0;
    EXPECT_EQ(number % 7, entry.opCode) << number;
    return number;
}

TEST(RequestQueueTest, EntriesComeOutInArrivalOrderAsTheRingGrowsAndWraps) {
    RequestQueue queue;
    uint32_t pushed = 0, popped = 0;
    // Runs of several lengths, each leaving some behind, so the ring wraps
    // while it holds entries and grows from a wrapped state.
    for (uint32_t run : {5u, 3u, 40u, 17u, 100u, 1u, 64u}) {
        for (uint32_t i = 0; i < run; ++i) {
            ++pushed;
            ASSERT_TRUE(queue.push(entryOf(pushed, new si::BasicServiceRequest(pushed))));
        }
        for (uint32_t i = 0; i < run - run / 3; ++i) ASSERT_EQ(++popped, popNumber(queue));
    }
    while (popped < pushed) ASSERT_EQ(++popped, popNumber(queue));
}

TEST(RequestQueueTest, ASleepingConsumerIsWokenByEachRequestAndByTheClose) {
    RequestQueue queue;
    std::promise<void> allTaken;
    std::atomic<uint32_t> taken{0};
    std::thread consumer([&] {
        RequestQueue::Entry entry;
        while (queue.pop(entry)) {
            delete entry.request;
            if (++taken == 20) allTaken.set_value();
        }
    });
    // Each request comes after the consumer has had time to spin and sleep:
    // a lost wake leaves it asleep for good.
    for (uint32_t number = 1; number <= 20; ++number) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(queue.push(entryOf(number, new si::BasicServiceRequest(number))));
    }
    ASSERT_EQ(std::future_status::ready, allTaken.get_future().wait_for(std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    queue.close();
    consumer.join();
    EXPECT_EQ(20u, taken.load());
}

TEST(RequestQueueTest, AClosedQueueRefusesHandsOutNothingAndFreesWhatItHeld) {
    std::atomic<int> deleted{0};
    {
        RequestQueue queue;
        ASSERT_TRUE(queue.push(entryOf(1, new CountedRequest(1, deleted))));
        ASSERT_TRUE(queue.push(entryOf(2, new CountedRequest(2, deleted))));
        queue.close();
        EXPECT_TRUE(queue.isClosed());
        RequestQueue::Entry entry;
        EXPECT_FALSE(queue.pop(entry)) << "held entries are not handed out once closed";
        CountedRequest refused(3, deleted);
        EXPECT_FALSE(queue.push(entryOf(3, &refused)));
        queue.freeQueued();
        EXPECT_EQ(2, deleted.load());
        // Opened again it takes requests; the one left is freed with the queue.
        queue.open();
        ASSERT_TRUE(queue.push(entryOf(4, new CountedRequest(4, deleted))));
    }
    EXPECT_EQ(4, deleted.load()) << "the refused one on the stack, and the one the queue held at its end";
}

}  // namespace
