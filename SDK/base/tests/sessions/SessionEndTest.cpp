#include "SDK/base/core/AppErrorAttributes.h"
#include "SDK/base/tests/sessions/DeliveryTestSupport.h"
#include "SDK/base/core/ExceptionMarshal.h"
#include "SDK/base/public/ITaskHandles.h"
#include "interfaces/client/IVorORK2APISession.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloAPI.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/base/actions/OperationManager.h"
#include "SDK/base/tests/support/OperationTestSupport.h"

#include "testing/LogCollector.h"
#include "base/VorErrorInfo.h"

#include <ace/Message_Block.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

using kelo::BaseSession;
using kelo_test::ErrorView;
using testing_util::eventually;

const int32_t SESSION_END_TEST_SESSION_INVALID = static_cast<int32_t>(0x86004E73);
const int32_t SESSION_MARSHAL = static_cast<int32_t>(0x86004E8A);
const int32_t CLOSE_FLAG_UNKNOWN = static_cast<int32_t>(0x86004EA1);
const auto SESSION_END_TEST_GENEROUS = std::chrono::seconds(60);

// A callback that records its events (type and task id, or the exception's
// code as text) and their threads. With holdFirst the first result holds
// it until the gate opens; with closeInside it closes its session on a
// result, from inside the callback.
class HeldCallback : public kelo::ISessionCallback {
public:
    struct Event {
        int32_t type;
        std::string what;
        std::thread::id thread;
        bool operator==(const Event& other) const { return type == other.type && what == other.what; }
    };

    int32_t handleEvent(int32_t type, int32_t, kelo::IObjectUnknown** objects) override {
        std::string what;
        if (type == 1) {
            kelo::InterfaceSmartPtr<kelo::ITaskOutputHandle> handle;
            const char* id = nullptr;
            if (objects[0]->QueryInterface(kelo::IID_ITaskOutputHandle, reinterpret_cast<void**>(&handle)) == 0 &&
                handle->getId(&id) == 0 && id)
                what = id;
        } else {
            kelo::InterfaceSmartPtr<kelo::IException> error;
            if (objects[0]->QueryInterface(kelo::IID_IException, reinterpret_cast<void**>(&error)) == 0)
                what = std::to_string(kelo_test::view(error.get()).code);
        }
        {
            std::lock_guard<std::mutex> guard(lock_);
            events_.push_back(Event{type, what, std::this_thread::get_id()});
        }
        if (type == 1 && holdFirst && !held_.exchange(true)) gate.wait();
        if (type == 1 && closeInside) {
            closeResult = session.load()->close(1, -1);
            closed = true;
        }
        return 0;
    }
    std::vector<Event> events() {
        std::lock_guard<std::mutex> guard(lock_);
        return events_;
    }

    bool holdFirst = false;
    bool closeInside = false;
    // Set by the test before the result it pushes: the callback reads it on the operation thread.
    std::atomic<BaseSession*> session{nullptr};
    kelo_test::Gate gate;
    std::atomic<bool> closed{false};
    std::atomic<int32_t> closeResult{-1};

private:
    std::mutex lock_;
    std::vector<Event> events_;
    std::atomic<bool> held_{false};
};

HeldCallback::Event result(const char* id) { return HeldCallback::Event{1, id, {}}; }
HeldCallback::Event sessionError(int32_t code) { return HeldCallback::Event{2, std::to_string(code), {}}; }

// Everything queued on the operation thread before this has run.
void drainOperationThread() {
    kelo_test::OperationLog log;
    kelo_test::queueOperation(kelo::KeloAPI::getOperationManager(), log, "marker", false);
    ASSERT_TRUE(log.waitForRuns(1, 60000));
    // The operation thread releases the marker after running it and tells
    // the log: the log must outlive that, or a later release writes into
    // this stack frame's leftovers.
    ASSERT_TRUE(testing_util::eventually([&] { return log.destructions() == 1; }, 60000));
}

class SessionEndTest : public kelo_test::DeliveryFixture {
protected:
    // The closes that end the session at the manager (close flags 1: close with false).
    std::vector<std::string> closesOf(BaseSession* session) const {
        return managerLines("session-close 0 on " + session->getRemoteSessionName());
    }
    // Waits until the manager has taken the close of the session.
    void awaitClose(BaseSession* session) const {
        EXPECT_TRUE(eventually([&] { return !closesOf(session).empty(); }, 60000));
    }
};

// The four ways a close meets a session.
TEST_F(SessionEndTest, Close) {
    {
        SCOPED_TRACE("a flag with neither 0x1 nor 0x2 is refused and changes nothing");
        steer("auto-tasks");
        BaseSession* session = nullptr;
        ASSERT_EQ(0, create(0, nullptr, &session, "flag0"));
        EXPECT_EQ(CLOSE_FLAG_UNKNOWN, session->close(0, -1));
        const ErrorView refused = kelo_test::takeLastException();
        EXPECT_EQ(CLOSE_FLAG_UNKNOWN, refused.code);
        EXPECT_EQ("unknown close session flag: 0x00000000", refused.description);
        EXPECT_TRUE(session->getIsValid());
        kelo::IObjectUnknown* handle = nullptr;
        EXPECT_EQ(0, session->sendTaskInput(message().get(), &handle));
        if (handle) handle->Release();
        EXPECT_EQ(1u, managerLinesAtLeast("submitTask ", 1).size());
        EXPECT_TRUE(closesOf(session).empty());
    }
    {
        SCOPED_TRACE("a close while the callback runs waits for it; no session exception follows");
        HeldCallback callback;
        callback.holdFirst = true;
        BaseSession* session = nullptr;
        ASSERT_EQ(0, create(0x8, &callback, &session, "held"));
        push(session, 1);
        ASSERT_TRUE(eventually([&] { return callback.events().size() == 1; }, 60000));
        std::future<int32_t> closing = std::async(std::launch::async, [&] { return session->close(1, -1); });
        EXPECT_EQ(std::future_status::timeout, closing.wait_for(std::chrono::milliseconds(300)));
        callback.gate.open();
        ASSERT_EQ(std::future_status::ready, closing.wait_for(SESSION_END_TEST_GENEROUS));
        EXPECT_EQ(0, closing.get());
        awaitClose(session);
        drainOperationThread();
        EXPECT_EQ(std::vector<HeldCallback::Event>{result("1")}, callback.events());
        EXPECT_FALSE(session->getIsValid());
    }
    {
        SCOPED_TRACE("a second close returns 0 and sends nothing");
        BaseSession* session = nullptr;
        BaseSession* after = nullptr;
        ASSERT_EQ(0, create(0, nullptr, &session, "twice"));
        ASSERT_EQ(0, create(0, nullptr, &after, "after"));
        EXPECT_EQ(0, session->close(1, -1));
        awaitClose(session);
        EXPECT_EQ(0, session->close(1, -1));
        // The manager reads one channel in order: once it has the later
        // session's close, a second close of the first would have come.
        EXPECT_EQ(0, after->close(1, -1));
        awaitClose(after);
        EXPECT_EQ(1u, closesOf(session).size());
    }
    {
        SCOPED_TRACE("a close from inside the callback returns without waiting for itself");
        HeldCallback callback;
        callback.closeInside = true;
        BaseSession* session = nullptr;
        ASSERT_EQ(0, create(0x8, &callback, &session, "inside"));
        callback.session = session;
        push(session, 2);
        ASSERT_TRUE(eventually([&] { return callback.closed.load(); }, 60000));
        EXPECT_EQ(0, callback.closeResult.load());
        awaitClose(session);
    }
}

// The manager's terminate carrying an exception: the session keeps that
// exception with the code of an invalid session and the formatted reason,
// and a callback session is told ahead of the results queued before.
TEST_F(SessionEndTest, TerminateCarryingAnException) {
    HeldCallback callback;
    callback.holdFirst = true;
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0x8, &callback, &session, "ended"));
    for (uint32_t id : {1u, 2u, 3u}) push(session, id);
    ASSERT_TRUE(eventually([&] { return session->__counters_getTasksReceived() == 3; }, 60000));
    // The first result is in the callback, held there, before the session ends.
    ASSERT_TRUE(eventually([&] { return callback.events().size() == 1; }, 60000));

    kelo::InterfaceSmartPtr<kelo::IException> inner =
        kelo::createError(static_cast<int32_t>(0x88001234), "inner failure", "manager", 7);
    const int32_t appCode = 42;
    const bool attached = true;
    inner->setAttribute(kelo::ATTR_APP_ERROR_CODE, &appCode);
    inner->setAttribute(kelo::ATTR_APP_ERROR_MSG, "disk full");
    inner->setAttribute(kelo::ATTR_IS_APP_ERROR_ATTACHED, &attached);
    ACE_Message_Block* block = nullptr;
    ASSERT_EQ(0, kelo::ikeloMarshalException(inner.get(), &block));
    VorErrorInfo* record = new VorErrorInfo(static_cast<int32_t>(0x88001234), "manager", "", "inner failure", {});
    record->setData(block);
    block->release();
    session->terminate(corvCDRMarshal::Owned<ACE_CString>(new ACE_CString("going away")),
                       corvCDRMarshal::Owned<IVorErrorInfo>(record));

    kelo::InterfaceSmartPtr<kelo::IException> stored;
    session->getException(&stored);
    const ErrorView kept = kelo_test::view(stored.get());
    EXPECT_EQ(SESSION_END_TEST_SESSION_INVALID, kept.code);
    EXPECT_EQ("session invalid: going away", kept.description);
    EXPECT_EQ(0u, kept.source.find("KeloBaseSession : ")) << kept.source;
    int32_t keptAppCode = 0;
    stored->getAttribute(kelo::ATTR_APP_ERROR_CODE, &keptAppCode);
    EXPECT_EQ(42, keptAppCode);

    callback.gate.open();
    ASSERT_TRUE(eventually([&] { return callback.events().size() == 4; }, 60000));
    EXPECT_EQ((std::vector<HeldCallback::Event>{result("1"), sessionError(SESSION_END_TEST_SESSION_INVALID), result("2"), result("3")}),
              callback.events());
}

// A received call whose arguments cannot be read ends the session: it is
// closed at the manager and every waiting fetch returns the error.
TEST_F(SessionEndTest, ACallThatCannotBeUnmarshalledEndsTheSession) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session, "garbled"));
    std::future<Fetched> first = std::async(std::launch::async, [&] { return fetch(session, 5, -1); });
    ASSERT_TRUE(eventually([&] { return session->waitingFetches() == 1; }));
    std::future<Fetched> second = std::async(std::launch::async, [&] { return fetch(session, 5, -1); });
    ASSERT_TRUE(eventually([&] { return session->waitingFetches() == 2; }));

    auto* call = new IVorORK2APISession::taskResult_Call();
    ACE_Message_Block body(2);
    body.wr_ptr(2);
    call->unmarshal(&body);
    session->complete(0, call);

    for (std::future<Fetched>* waiting : {&first, &second}) {
        ASSERT_EQ(std::future_status::ready, waiting->wait_for(SESSION_END_TEST_GENEROUS));
        const Fetched woken = waiting->get();
        EXPECT_EQ(SESSION_MARSHAL, woken.code);
        EXPECT_EQ("error during marshalling ... data lost", woken.error.description);
    }
    EXPECT_FALSE(session->getIsValid());
    awaitClose(session);
    EXPECT_TRUE(session->queuedTaskIds().empty());
}

// The API shut down under an open callback session: the thread that shuts
// it down tells the callback, once.
TEST_F(SessionEndTest, ShutdownTellsTheCallbackOnceOnTheShuttingDownThread) {
    HeldCallback callback;
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0x8, &callback, &session, "shutdown"));
    EXPECT_EQ(0, keloUninitialize());
    const std::vector<HeldCallback::Event> events = callback.events();
    ASSERT_EQ(std::vector<HeldCallback::Event>{sessionError(SESSION_END_TEST_SESSION_INVALID)}, events);
    EXPECT_EQ(std::this_thread::get_id(), events[0].thread);
    kelo::InterfaceSmartPtr<kelo::IException> stored;
    session->getException(&stored);
    EXPECT_EQ("session invalid: The API is being shut down by the client.", kelo_test::view(stored.get()).description);
    EXPECT_EQ(nullptr, session->getConnection());
    // The rest of the program finds the API as it was.
    EXPECT_EQ(0, keloInitialize());
}


// Sessions whose channel broke, against a session manager that stops and
// comes back on its port (or not), with short limits and intervals.
class SessionReconnectionTest : public SessionEndTest {
protected:
    void useLimits(const char* limit, const char* relocatedLimit, const char* waitLimit = "30") {
        configuration_.reset();
        configuration_.reset(new kelo_test::ApiConfiguration({{"APIDEBUG_BYPASS_RUD", "true"},
                                                              {"LUM_HOST", "127.0.0.1"},
                                                              {"LUM_PORT", std::to_string(director_->port())},
                                                              {"KELO_RECONNECTION_RETRY_LIMIT", limit},
                                                              {"KELO_RECONNECTION_RETRY_INTERVAL", "1"},
                                                              {"KELO_RELOCATED_RECONNECTION_RETRY_LIMIT", relocatedLimit},
                                                              {"KELO_RELOCATED_RECONNECTION_RETRY_INTERVAL", "1"},
                                                              {"KELO_RECONNECTION_WAIT_LIMIT", waitLimit}}));
    }
    void stopManager() {
        manager_->stop();
        ASSERT_TRUE(eventually([&] { return !connection_->getIsConnected(); }, 60000));
    }
};

// The manager comes back knowing sessions 3 and 5 under new names, but not
// 7: the client asks which sessions it kept, registers 3 and 5 under their
// new names, and ends 7.
TEST_F(SessionReconnectionTest, TheSameManagerBackKeepsTheSessionsItKnows) {
    useLimits("3", "1");
    BaseSession* sessions[3] = {};
    const uint32_t ids[3] = {3, 5, 7};
    std::string before[3];
    for (int i = 0; i < 3; ++i) {
        steer("next-session " + std::to_string(ids[i]));
        ASSERT_EQ(0, create(0, nullptr, &sessions[i], "s" + std::to_string(ids[i])));
        ASSERT_EQ(ids[i], sessions[i]->getSessionId());
        before[i] = sessions[i]->getRemoteSessionName();
    }
    std::future<Fetched> waiting = std::async(std::launch::async, [&] { return fetch(sessions[2], 1, -1); });
    ASSERT_TRUE(eventually([&] { return sessions[2]->waitingFetches() == 1; }));
    const int port = manager_->port();
    stopManager();
    manager_.reset(new kelo_test::StandIn("manager", "", port, {{"STANDIN_SESSIONS", "3,5"}}));

    ASSERT_EQ(std::future_status::ready, waiting.wait_for(SESSION_END_TEST_GENEROUS));
    EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, waiting.get().code);
    kelo::IObjectUnknown* handle = nullptr;
    EXPECT_EQ(SESSION_END_TEST_SESSION_INVALID, sessions[2]->sendTaskInput(message().get(), &handle));
    EXPECT_EQ("session invalid: The client has been diconnected from the middleware.",
              kelo_test::takeLastException().description);

    const std::string listing = manager_->awaitLine("getSessions - on ");
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(eventually([&] { return !sessions[i]->getIsReconnecting() && sessions[i]->getIsConnected(); },
                               60000));
        const std::string renamed = sessions[i]->getRemoteSessionName();
        EXPECT_NE(before[i], renamed);
        EXPECT_NE(std::string::npos, listing.find(std::to_string(ids[i]) + "=" + renamed)) << listing;
        bool initialised = false;
        for (const std::string& line : managerLinesAtLeast("session-init ", 2))
            initialised |= line.size() > renamed.size() &&
                           line.compare(line.size() - renamed.size(), renamed.size(), renamed) == 0;
        EXPECT_TRUE(initialised) << renamed;
        EXPECT_TRUE(sessions[i]->getIsValid());
    }
    EXPECT_EQ(2u, managerLinesAtLeast("session-init ", 2).size());
}

// A result taken while the manager was away cannot be confirmed then; the
// confirmation goes to the manager as soon as the session is back, without
// waiting for another fetch, and nothing is left to confirm.
TEST_F(SessionReconnectionTest, AResultTakenWhileDisconnectedIsConfirmedOnceTheSessionIsBack) {
    useLimits("3", "1");
    steer("next-session 3");
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session, "s3"));
    push(session, 60);
    ASSERT_TRUE(eventually([&] { return session->queuedTaskIds().size() == 1; }));
    const int port = manager_->port();
    stopManager();
    ASSERT_TRUE(eventually([&] { return !session->getIsConnected(); }, 60000));
    EXPECT_EQ(std::vector<std::string>{"60"}, fetch(session, 1, 0).ids);
    EXPECT_EQ(std::vector<uint32_t>{60}, session->tasksToConfirm());

    manager_.reset(new kelo_test::StandIn("manager", "", port, {{"STANDIN_SESSIONS", "3"}}));
    ASSERT_TRUE(eventually([&] { return !session->getIsReconnecting() && session->getIsConnected(); }, 60000));
    EXPECT_EQ(std::vector<std::string>{"60"}, awaitConfirmations(session, 1));
    EXPECT_TRUE(eventually([&] { return session->tasksToConfirm().empty(); }));
}

// The session manager is gone and the reconnection has hundreds of
// attempts left: a waiting fetch and a request made meanwhile end at the
// wait limit with the limit named, the session stays valid and reconnecting,
// and once the manager is back it serves results again.
TEST_F(SessionReconnectionTest, AWaitOnALostConnectionEndsAtTheWaitLimitWhileTheReconnectionGoesOn) {
    useLimits("1", "600", "1");
    steer("next-session 3");
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session, "s3"));
    std::future<Fetched> waiting = std::async(std::launch::async, [&] { return fetch(session, 1, -1); });
    ASSERT_TRUE(eventually([&] { return session->waitingFetches() == 1; }));
    const int port = manager_->port();
    stopManager();

    ASSERT_EQ(std::future_status::ready, waiting.wait_for(SESSION_END_TEST_GENEROUS));
    const Fetched ended = waiting.get();
    EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, ended.code);
    EXPECT_EQ("Client disconnected from system: fetchTaskOutput (the connection has been lost for 1 seconds, "
              "KELO_RECONNECTION_WAIT_LIMIT; the reconnection goes on)",
              ended.error.description);
    EXPECT_EQ(0u, session->waitingFetches());
    EXPECT_TRUE(session->getIsValid());
    EXPECT_TRUE(session->getIsReconnecting());
    // A fetch and a request begun while the connection is lost wait no longer.
    EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, fetch(session, 1, -1).code);
    EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, create(0, nullptr, nullptr, "meanwhile"));
    EXPECT_EQ(0u, kelo_test::takeLastException().description.find("Client disconnected from system: CreateSession (the "
                                                                   "connection has been lost for 1 seconds"));

    manager_.reset(new kelo_test::StandIn("manager", "", port, {{"STANDIN_SESSIONS", "3"}}));
    ASSERT_TRUE(eventually([&] { return !session->getIsReconnecting() && session->getIsConnected(); }, 60000));
    EXPECT_TRUE(session->getIsValid());
    push(session, 61);
    EXPECT_EQ(std::vector<std::string>{"61"}, fetch(session, 1, -1).ids);
}

// The wait limit counts from the loss, not from each wait: fetches that
// poll for less than the limit, a waiting submission and a session's
// creation begun after it and a callback session all learn of the lost connection once the limit has
// passed, and from then on no call waits, while the sessions stay valid and
// reconnecting.
TEST_F(SessionReconnectionTest, EveryWaiterLearnsOfTheLossOnceTheLimitHasPassedSinceIt) {
    useLimits("1", "600", "3");
    HeldCallback callback;
    BaseSession* polled = nullptr;
    BaseSession* called = nullptr;
    ASSERT_EQ(0, create(BaseSession::SEND_WAITS, nullptr, &polled, "polled"));
    ASSERT_EQ(0, create(BaseSession::RECEIVE_ASYNC, &callback, &called, "called"));
    stopManager();
    const auto lost = std::chrono::steady_clock::now();
    Fetched polling{};
    while (std::chrono::steady_clock::now() - lost < std::chrono::seconds(30)) {
        polling = fetch(polled, 1, 1);
        if (polling.code != 0) break;
    }
    EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, polling.code);
    EXPECT_EQ("Client disconnected from system: fetchTaskOutput (the connection has been lost for 3 seconds, "
              "KELO_RECONNECTION_WAIT_LIMIT; the reconnection goes on)",
              polling.error.description);

    const auto later = std::chrono::steady_clock::now();
    EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, fetch(polled, 1, -1).code);
    EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, fetch(polled, 1, 0).code);
    kelo::IObjectUnknown* handle = nullptr;
    EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, polled->sendTaskInput(message().get(), &handle));
    EXPECT_EQ(0u, kelo_test::takeLastException().description.find(
                      "Client disconnected from system: SubmitTask (the connection has been lost for 3 seconds"));
    EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, create(0, nullptr, nullptr, "later"));
    EXPECT_EQ(0u, kelo_test::takeLastException().description.find(
                      "Client disconnected from system: CreateSession (the connection has been lost for 3 seconds"));
    // Each of them waited a whole limit before.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - later).count(), 3000);

    ASSERT_TRUE(eventually([&] { return !callback.events().empty(); }, 30000));
    EXPECT_EQ(std::vector<HeldCallback::Event>{sessionError(kelo::KELO_E_CLIENT_DISCONNECTED)}, callback.events());
    for (BaseSession* session : {polled, called}) {
        EXPECT_TRUE(session->getIsValid());
        EXPECT_TRUE(session->getIsReconnecting());
    }
    // The callback goes with this scope: closed, the session lets go of it
    // (the fixture's close of the connection, later, ends the reconnection,
    // whose failure the session would tell it).
    EXPECT_EQ(0, called->close(1, -1));
}

// The director takes the reconnection's connect and never answers, so the
// attempt holds the process's timer thread: a waiting fetch still ends at
// the wait limit.
TEST_F(SessionReconnectionTest, AWaitEndsAtTheLimitWhileTheDirectorDoesNotAnswer) {
    kelo_test::SilentListener silentDirector;
    configuration_.reset();
    configuration_.reset(new kelo_test::ApiConfiguration({{"APIDEBUG_BYPASS_RUD", "true"},
                                                          {"LUM_HOST", "127.0.0.1"},
                                                          {"LUM_PORT", std::to_string(silentDirector.port())},
                                                          {"KELO_RECONNECTION_RETRY_LIMIT", "1"},
                                                          {"KELO_RECONNECTION_RETRY_INTERVAL", "1"},
                                                          {"KELO_RELOCATED_RECONNECTION_RETRY_LIMIT", "600"},
                                                          {"KELO_RELOCATED_RECONNECTION_RETRY_INTERVAL", "1"},
                                                          {"KELO_RECONNECTION_WAIT_LIMIT", "1"}}));
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session, "s1"));
    std::future<Fetched> waiting = std::async(std::launch::async, [&] { return fetch(session, 1, -1); });
    ASSERT_TRUE(eventually([&] { return session->waitingFetches() == 1; }));
    stopManager();
    ASSERT_TRUE(eventually([&] { return silentDirector.accepted() > 0; }, 60000));
    ASSERT_EQ(std::future_status::ready, waiting.wait_for(SESSION_END_TEST_GENEROUS));
    EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, waiting.get().code);
    // Begun while the attempt is held, and ended before it.
    const int attempts = silentDirector.accepted();
    EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, fetch(session, 1, -1).code);
    EXPECT_EQ(attempts, silentDirector.accepted());
    EXPECT_TRUE(session->getIsValid());
}

// Nobody answers any more: a waiting request fails naming its action, a
// callback session is told the client was disconnected, and the connection
// stays, ready to try again.
TEST_F(SessionReconnectionTest, GivingUp) {
    useLimits("1", "1");
    HeldCallback callback;
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0x8, &callback, &session, "callback"));
    director_->stop();
    stopManager();
    EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, create(0, nullptr, nullptr, "waiting"));
    EXPECT_EQ("Client disconnected from system: CreateSession", kelo_test::takeLastException().description);

    ASSERT_TRUE(eventually([&] { return !callback.events().empty(); }, 60000));
    EXPECT_EQ(std::vector<HeldCallback::Event>{sessionError(static_cast<int32_t>(0x86004E75))}, callback.events());
    kelo::InterfaceSmartPtr<kelo::IException> stored;
    session->getException(&stored);
    EXPECT_EQ(SESSION_END_TEST_SESSION_INVALID, kelo_test::view(stored.get()).code);

    EXPECT_TRUE(connection_->getIsValid());
    testing_util::LogCollector log("api.base.ConnectionManager", log4cxx::Level::getInfo());
    EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, create(0, nullptr, nullptr, "again"));
    EXPECT_FALSE(log.messagesAt("INFO").empty());
}

// A session that left its connection cannot register; the failure does
// not leave it marked as reconnecting.
TEST_F(SessionReconnectionTest, AFailedRegistrationLeavesTheSessionFreeToTryAgain) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session, "detached"));
    session->detachFromConnection();
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_NE(0, kelo_test::raisedBy([&] { session->beginReconnect(); }).code) << attempt;
        EXPECT_FALSE(session->getIsReconnecting()) << attempt;
    }
}

}  // namespace
