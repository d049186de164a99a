#include "SDK/base/tests/sessions/DeliveryTestSupport.h"
#include "SDK/base/sessions/DirectFetchDelivery.h"
#include "SDK/base/public/ISession.h"
#include "SDK/base/core/InterfaceIds.h"

#include "testing/Eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>

// The direct hand-over of results to waiting synchronous fetches
// (KELO_DIRECT_FETCH_DELIVERY on for this whole program, so the delivery
// tests linked beside these run on that road as well).
namespace {

const bool DIRECT_ON = (::setenv("KELO_DIRECT_FETCH_DELIVERY", "1", 1), true);

using kelo::BaseSession;
using kelo_test::DeliveryFixture;
using testing_util::eventually;
using Ids = std::vector<std::string>;
const auto DIRECT_FETCH_DELIVERY_TEST_GENEROUS = std::chrono::seconds(60);

TEST(DirectFetchDeliverySetting, Texts) {
    struct Case {
        const char* text;
        bool on;
        bool valid;
    };
    const Case cases[] = {
        {nullptr, false, true}, {"", false, true},     {"0", false, true},  {"off", false, true},
        {"No", false, true},    {"FALSE", false, true}, {"1", true, true},   {"true", true, true},
        {"Yes", true, true},    {"ON", true, true},     {"2", false, false}, {"maybe", false, false},
        {" 1", false, false},
    };
    for (const Case& c : cases) {
        bool valid = !c.valid;
        EXPECT_EQ(c.on, kelo::parseDirectFetchDelivery(c.text, valid)) << (c.text ? c.text : "(unset)");
        EXPECT_EQ(c.valid, valid) << (c.text ? c.text : "(unset)");
    }
    EXPECT_TRUE(DIRECT_ON && kelo::directFetchDelivery());
}

// Holds the operation thread in its first callback until released.
class BlockingCallback : public kelo::ISessionCallback {
public:
    int32_t handleEvent(int32_t, int32_t, kelo::IObjectUnknown**) override {
        std::unique_lock<std::mutex> guard(lock_);
        entered_ = true;
        entered.notify_all();
        released.wait(guard, [&] { return released_; });
        return 0;
    }
    void waitEntered() {
        std::unique_lock<std::mutex> guard(lock_);
        entered.wait(guard, [&] { return entered_; });
    }
    void release() {
        std::lock_guard<std::mutex> guard(lock_);
        released_ = true;
        released.notify_all();
    }
private:
    std::mutex lock_;
    std::condition_variable entered, released;
    bool entered_ = false, released_ = false;
};

// With the operation thread busy in another session's callback, a waiting
// fetch still gets the results that arrive, and a fetch finds the ones
// queued before it: neither goes through that thread.
TEST_F(DeliveryFixture, FetchesAreServedWhileTheOperationThreadIsBusy) {
    // Outlives the test: the operation thread may still be leaving it.
    static BlockingCallback callback;
    BaseSession* callbackSession = nullptr;
    ASSERT_EQ(0, create(0x8, &callback, &callbackSession));
    push(callbackSession, 1);
    callback.waitEntered();
    struct Release {
        BlockingCallback& callback;
        ~Release() { callback.release(); }
    } release{callback};

    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    std::future<Fetched> waiting = std::async(std::launch::async, [&] { return fetch(session, 2, -1); });
    ASSERT_TRUE(eventually([&] { return session->waitingFetches() == 1; }));
    push(session, 5);
    push(session, 6);
    ASSERT_EQ(std::future_status::ready, waiting.wait_for(DIRECT_FETCH_DELIVERY_TEST_GENEROUS));
    const Fetched fetched = waiting.get();
    ASSERT_EQ(0, fetched.code) << fetched.error.description;
    EXPECT_EQ((Ids{"5", "6"}), fetched.ids);

    push(session, 7);
    ASSERT_TRUE(eventually([&] { return session->queuedTaskIds().size() == 1; }));
    const Fetched queued = fetch(session, 1, -1);
    ASSERT_EQ(0, queued.code) << queued.error.description;
    EXPECT_EQ((Ids{"7"}), queued.ids);
}

}  // namespace
