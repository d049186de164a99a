#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/public/ITaskHandles.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/tests/sessions/SessionTestSupport.h"

#include "testing/Eventually.h"
#include "testing/LogCollector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

// The session's callback binding, counters and receipt checks, its table of
// actions, and a bounded run of many threads at once.
namespace {

using kelo::BaseSession;
using kelo::IObjectUnknown;
using kelo::InterfaceSmartPtr;
using kelo_test::SessionFixture;
using testing_util::LogCollector;

const int32_t DUPLICATE_TASK = static_cast<int32_t>(0x86004E7F);
const auto SESSION_STATE_TEST_GENEROUS = std::chrono::seconds(60);

// Another thread holds the callback: invalidateCallback returns only after
// that thread's release; on the holding thread itself it returns at once
// (a close from inside the callback). Afterwards no callback is handed out.
TEST_F(SessionFixture, InvalidateWaitsForTheHolderExceptOnItsOwnThread) {
    kelo_test::CountingCallback callback;
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0x8, &callback, &session));
    ASSERT_EQ(&callback, session->acquireCallback());
    session->releaseCallback();

    std::promise<void> acquired;
    std::promise<void> mayRelease;
    std::thread holder([&] {
        EXPECT_EQ(&callback, session->acquireCallback());
        acquired.set_value();
        mayRelease.get_future().wait();
        session->releaseCallback();
    });
    acquired.get_future().wait();
    std::future<void> invalidating = std::async(std::launch::async, [&] { session->invalidateCallback(); });
    EXPECT_EQ(std::future_status::timeout, invalidating.wait_for(std::chrono::milliseconds(100)))
        << "returned while the callback was in use";
    mayRelease.set_value();
    EXPECT_EQ(std::future_status::ready, invalidating.wait_for(SESSION_STATE_TEST_GENEROUS));
    holder.join();
    EXPECT_EQ(nullptr, session->acquireCallback());

    BaseSession* other = nullptr;
    ASSERT_EQ(0, create(0x8, &callback, &other, "s2"));
    std::future<bool> inside = std::async(std::launch::async, [&] {
        if (other->acquireCallback() != &callback) return false;
        other->invalidateCallback();  // a close from inside the callback
        other->releaseCallback();
        return other->acquireCallback() == nullptr;
    });
    ASSERT_EQ(std::future_status::ready, inside.wait_for(SESSION_STATE_TEST_GENEROUS)) << "the holding thread waited for itself";
    EXPECT_TRUE(inside.get());
}

// Without flag 0x8 no callback is kept; a release without an acquire is
// reported and leaves the callback available; a second callback is reported.
TEST_F(SessionFixture, CallbackBindingRules) {
    kelo_test::CountingCallback callback;
    BaseSession* fetching = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &fetching));
    fetching->setCallback(&callback);
    EXPECT_EQ(nullptr, fetching->acquireCallback());

    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0x8, &callback, &session, "s2"));
    LogCollector assertions("api.base", log4cxx::Level::getError());
    session->releaseCallback();
    EXPECT_TRUE(assertions.contains("ERROR", "released without being acquired"));
    EXPECT_EQ(&callback, session->acquireCallback());
    session->releaseCallback();
    kelo_test::CountingCallback replacement;
    session->setCallback(&replacement);
    EXPECT_TRUE(assertions.contains("ERROR", "callback already set on session"));
    EXPECT_EQ(&replacement, session->acquireCallback());
    session->releaseCallback();
}

// A result of a task id that already arrived is refused and freed; the ids
// to confirm come out ascending and stay; the counters count.
TEST_F(SessionFixture, ReceiptChecksAndCounters) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    TaskOutput* first = new TaskOutput();
    first->taskId = 5;
    session->preProcessResult(first);
    EXPECT_NE(nullptr, first);
    deleteTaskOutput(first);
    TaskOutput* repeated = new TaskOutput();
    repeated->taskId = 5;
    const kelo_test::ErrorView error = kelo_test::raisedBy([&] { session->preProcessResult(repeated); });
    EXPECT_EQ(DUPLICATE_TASK, error.code);
    EXPECT_NE(std::string::npos, error.description.find("duplicate task ID received from ORK")) << error.description;
    EXPECT_EQ(nullptr, repeated);

    {
        kelo::ObjectLock lock(session->objectLock(), "SessionStateTest", __LINE__);
        for (uint32_t id : {7u, 3u, 5u}) session->confirmDelivery(id);
    }
    std::vector<uint32_t> list = {99};
    session->populateConfirmationList(list);
    EXPECT_EQ((std::vector<uint32_t>{3, 5, 7}), list);
    session->populateConfirmationList(list);
    EXPECT_EQ((std::vector<uint32_t>{3, 5, 7}), list);

    EXPECT_EQ(1, session->__counters_incrementTasksReceived());
    EXPECT_EQ(2, session->__counters_incrementTasksReceived());
    EXPECT_EQ(1, session->__counters_decrementTasksReceived());
    EXPECT_EQ(1, session->__counters_incrementTasksDelivered());
    EXPECT_EQ(0, session->__counters_getTasksConfirmed());
}

// Two actions under one fixed context: the table keeps the first, and the
// cancel of the second leaves it there, so the answer still reaches it.
TEST_F(SessionFixture, CancelOfASecondActionUnderOneContextKeepsTheFirst) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    InterfaceSmartPtr<kelo::IAction> first(new kelo_test::QuietSessionAction(session, BaseSession::INIT_CONTEXT));
    InterfaceSmartPtr<kelo::IAction> second(new kelo_test::QuietSessionAction(session, BaseSession::INIT_CONTEXT));
    first->Release();
    second->Release();
    InterfaceSmartPtr<kelo::IWaitHandle> firstWait;
    InterfaceSmartPtr<kelo::IWaitHandle> secondWait;
    *&firstWait = session->submit(first.get(), true);
    *&secondWait = session->submit(second.get(), true);
    session->cancel(second.get());
    EXPECT_EQ(std::vector<std::string>{BaseSession::INIT_CONTEXT}, session->pendingContexts());
    session->initFinished();  // the manager's answer
    EXPECT_EQ(kelo::ACTION_SUCCEEDED, first->getState());
    EXPECT_NE(kelo::ACTION_SUCCEEDED, second->getState());
    session->cancel(first.get());
    EXPECT_TRUE(session->pendingContexts().empty());
    session->cancel(second.get());  // not in the table: nothing changes
}

// A successful reconnection rebinds the session under the name the
// descriptor gives, registers it again and sends every disconnected pending
// action again through the new proxy.
TEST_F(SessionFixture, ReconnectionRebindsAndResendsPendingActions) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0x10, nullptr, &session));
    kelo_test::QuietSessionAction* quiet = new kelo_test::QuietSessionAction(session, "");
    InterfaceSmartPtr<kelo::IAction> action(quiet);
    quiet->Release();
    InterfaceSmartPtr<kelo::IWaitHandle> wait;
    *&wait = session->submit(action.get(), true);
    action->disconnectSensed();
    ASSERT_EQ(kelo::ACTION_DISCONNECTED, action->getState());
    tranzo::Proxy* before = session->getProxy();
    session->setIsReconnecting(true);

    InterfaceSmartPtr<kelo::IReconnectDescriptor> descriptor = kelo_test::makeDescriptor(
        session, session->getPhysicalConnection(), kelo::KIND_SAME_MANAGER, "1", "1");
    descriptor->AddContext("SINST", session->getRemoteSessionName());
    session->reconnectSuccessful(nullptr, descriptor.get());
    EXPECT_EQ(2, quiet->executed.load());
    EXPECT_NE(before, session->getProxy());
    EXPECT_EQ(session->getProxy(), action->getProxy());
    EXPECT_FALSE(session->getIsReconnecting());
    EXPECT_TRUE(testing_util::eventually(
        [&] { return managerLines("session-init " + session->getStubName()).size() == 2; }));
    session->cancel(action.get());
}

// Submits (waiting and not), the manager's answers, cancels, callbacks and
// counters on several threads at once end with every task taken and
// nothing pending.
TEST_F(SessionFixture, ManyThreadsAtOnce) {
    manager_->tell("auto-tasks");
    ASSERT_FALSE(manager_->awaitLine("steered auto-tasks").empty());
    kelo_test::CountingCallback callback;
    BaseSession* waiting = nullptr;
    BaseSession* async = nullptr;
    ASSERT_EQ(0, create(0x8, &callback, &waiting));
    ASSERT_EQ(0, create(0x18, &callback, &async, "s2"));
    const int threads = 4;
    const int rounds = 25;
    std::vector<std::future<int>> workers;
    for (int t = 0; t < threads; ++t) {
        workers.push_back(std::async(std::launch::async, [&, t] {
            int accepted = 0;
            for (int i = 0; i < rounds; ++i) {
                BaseSession* session = (i + t) % 2 ? waiting : async;
                InterfaceSmartPtr<IObjectUnknown> input = message(i);
                IObjectUnknown* out = nullptr;
                if (session->sendTaskInput(input.get(), &out) != 0 || !out) continue;
                InterfaceSmartPtr<IObjectUnknown> held(out);
                out->Release();
                InterfaceSmartPtr<kelo::ITaskInputHandle2> handle;
                out->QueryInterface(kelo::IID_ITaskInputHandle2, reinterpret_cast<void**>(&handle));
                if (handle && handle->waitForCompletion(-1) == 0) ++accepted;
                InterfaceSmartPtr<kelo::IAction> quiet(new kelo_test::QuietSessionAction(session, ""));
                quiet->Release();
                InterfaceSmartPtr<kelo::IWaitHandle> wait;
                *&wait = session->submit(quiet.get(), true);
                session->cancel(quiet.get());
                if (kelo::ISessionCallback* held = session->acquireCallback()) {
                    held->handleEvent(1, 0, nullptr);
                    session->releaseCallback();
                }
                session->__counters_incrementTasksReceived();
            }
            return accepted;
        }));
    }
    int accepted = 0;
    for (auto& worker : workers) {
        ASSERT_EQ(std::future_status::ready, worker.wait_for(SESSION_STATE_TEST_GENEROUS)) << "a worker did not end";
        accepted += worker.get();
    }
    EXPECT_EQ(threads * rounds, accepted);
    EXPECT_EQ(threads * rounds, waiting->__counters_getTasksReceived() + async->__counters_getTasksReceived());
    EXPECT_TRUE(testing_util::eventually([&] { return async->pendingContexts().empty(); }));
    EXPECT_TRUE(waiting->pendingContexts().empty());
    EXPECT_EQ(threads * rounds, callback.events.load());
}

}  // namespace
