#include "SDK/base/api/ApiManagers.h"
#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/connections/BaseConnection.h"
#include "SDK/base/actions/ConnectionAction.h"
#include "SDK/base/tests/support/ConnectionTestSupport.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloEntryPoints.h"

#include "testing/Eventually.h"
#include "testing/GuardUsers.h"
#include "testing/LogCollector.h"
#include "testing/Regex.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using kelo::BaseConnection;
using kelo::IAction;
using kelo::InterfaceSmartPtr;
using testing_util::LogCollector;

const int32_t CONNECTION_CLOSED = static_cast<int32_t>(0x86004E9F);
const int32_t CONNECTION_SHUT_DOWN = static_cast<int32_t>(0x86004EA0);
const int32_t MARSHAL_ERROR = static_cast<int32_t>(0x86004E8B);
const int32_t CLIENT_START_FAILED = static_cast<int32_t>(0x91015F9F);

BaseConnection* connectionOf(kelo::IObjectUnknown* object) { return dynamic_cast<BaseConnection*>(object); }

// A director and a session manager on loopback, alice in the director's
// users file, and the API configured to find the director.
class ClusterFixture : public ::testing::Test {
protected:
    ClusterFixture() {
        EXPECT_TRUE(testing_util::addGuardUser(KELOGUARD, stack_.path(), "alice", "alice-pw"));
        manager_.reset(new kelo_test::StandIn("manager"));
        director_.reset(new kelo_test::StandIn("director", manager_->address(), 0, {{"KELO_HOME", stack_.path()}}));
        configuration_.reset(new kelo_test::ApiConfiguration({{"APIDEBUG_BYPASS_RUD", "true"},
                                                              {"LUM_HOST", "127.0.0.1"},
                                                              {"LUM_PORT", std::to_string(director_->port())}}));
    }

    // keloConnectToCluster's result; the connection is kept for the test.
    int32_t connect(kelo::IConnectionSecurityCallback* callback, BaseConnection** made = nullptr) {
        kelo::IObjectUnknown* connection = nullptr;
        const int32_t result = keloConnectToCluster("", "app1", nullptr, callback, nullptr, &connection);
        if (connection) {
            held_.emplace_back(connection);
            connection->Release();
        }
        if (made) *made = connection ? connectionOf(connection) : nullptr;
        return result;
    }

    // The director's line of the last connect: context, user, id, credential.
    testing_util::RegexMatch lastDirectorLine(std::string& line) {
        const std::vector<std::string> lines = director_->linesStartingWith("connect ");
        line = lines.empty() ? "" : lines.back();
        testing_util::RegexMatch match;
        testing_util::regexMatch(line, match, testing_util::Regex("connect (\\S+) app1 (\\S+) id=(\\S+) channel=\\d+ credential=(.*)"));
        return match;
    }

    testing_util::TempDir stack_;
    std::unique_ptr<kelo_test::StandIn> manager_;
    std::unique_ptr<kelo_test::StandIn> director_;
    std::unique_ptr<kelo_test::ApiConfiguration> configuration_;
    std::vector<InterfaceSmartPtr<kelo::IObjectUnknown>> held_;
};

// A connect with credentials: the director sees alice's token (never the
// password), the session manager the connection's stub in init, sent to its
// own connection object; the connection answers the director's id.
TEST_F(ClusterFixture, ConnectsWithATokenAndRegistersItsStub) {
    kelo_test::CredentialCallback alice("alice", "alice-pw");
    BaseConnection* connection = nullptr;
    ASSERT_EQ(0, connect(&alice, &connection));
    std::string line;
    const testing_util::RegexMatch director = lastDirectorLine(line);
    ASSERT_EQ(5u, director.size()) << line;
    EXPECT_EQ("alice", director[2].str());
    EXPECT_FALSE(director[4].str().empty());
    EXPECT_EQ(std::string::npos, line.find("alice-pw"));
    EXPECT_EQ((std::vector<int32_t>{1, 3, 4}), alice.asked());

    const char* id = nullptr;
    ASSERT_EQ(0, connection->getId(&id));
    EXPECT_EQ(director[3].str(), id);
    // "init <stub> on <name>": the manager's receiver of that name took the
    // call "<name>::init", which names the client's stub.
    const std::vector<std::string> inits = manager_->linesStartingWith("init ");
    ASSERT_EQ(1u, inits.size());
    const std::string stub = connection->getStubName();
    EXPECT_EQ(36u, stub.size());
    EXPECT_EQ("init " + stub + " on " + stub, inits[0]);
    EXPECT_TRUE(connection->getIsConnected());
    EXPECT_TRUE(connection->getIsValid());
    EXPECT_EQ("alice", connection->getSubmissionUser());
}

// Without a callback the credential is empty; a director's refusal is the
// connect's result; a callback that refuses the password fails the token.
TEST_F(ClusterFixture, CredentialsAndRefusals) {
    ASSERT_EQ(0, connect(nullptr));
    std::string line;
    const testing_util::RegexMatch director = lastDirectorLine(line);
    ASSERT_EQ(5u, director.size()) << line;
    EXPECT_EQ("-", director[2].str());
    EXPECT_EQ("", director[4].str());

    kelo_test::CredentialCallback refusing("alice", "alice-pw");
    refusing.failKind(3, -1);
    LogCollector log("api.base.ClientSecurityContext", log4cxx::Level::getError());
    EXPECT_EQ(CLIENT_START_FAILED, connect(&refusing));
    EXPECT_TRUE(log.contains("ERROR", "delegateSecurityCallback(3) answered -1 {(0x86004e80:1, 6, 20096)"));
    EXPECT_EQ(1u, director_->linesStartingWith("connect ").size()) << "nothing sent for the refused token";

    kelo_test::StandIn refusingDirector("refusing-director");
    kelo_test::ApiConfiguration refused({{"APIDEBUG_BYPASS_RUD", "true"},
                                         {"LUM_HOST", "127.0.0.1"},
                                         {"LUM_PORT", std::to_string(refusingDirector.port())}});
    kelo_test::CredentialCallback alice("alice", "alice-pw");
    EXPECT_EQ(static_cast<int32_t>(0x8800ABCD), connect(&alice));
}

// close tells the manager once; later operations fail with its reason.
// With the transport down nothing is sent, and the pending actions fail.
TEST_F(ClusterFixture, CloseTellsTheManagerOnceAndOnlyWhenConnected) {
    BaseConnection* down = nullptr;
    BaseConnection* up = nullptr;
    ASSERT_EQ(0, connect(nullptr, &down));
    ASSERT_EQ(0, connect(nullptr, &up));

    kelo_test::QuietAction* pending = new kelo_test::QuietAction(nullptr);
    InterfaceSmartPtr<IAction> action;
    pending->QueryInterface(kelo::IID_IAction, reinterpret_cast<void**>(&action));
    pending->Release();
    InterfaceSmartPtr<kelo::IWaitHandle> waitHandle;
    *&waitHandle = down->submit(action.get(), false);
    down->setIsConnected(false);
    EXPECT_EQ(0, down->close(-1, -1));
    EXPECT_EQ(kelo::ACTION_FAILED, action->getState());
    EXPECT_EQ(CONNECTION_CLOSED, kelo_test::lastExceptionOf(action.get()).code);
    EXPECT_TRUE(down->pendingContexts().empty());

    EXPECT_EQ(0, up->close(-1, -1));
    EXPECT_EQ(0, up->close(-1, -1));
    // The one close line is the second connection's: the first sent none.
    EXPECT_EQ(std::vector<std::string>{"close - on " + up->getStubName()}, manager_->linesStartingWith("close "));

    LogCollector log("api.base.BaseConnection", log4cxx::Level::getError());
    const char* id = nullptr;
    EXPECT_EQ(CONNECTION_CLOSED, up->getId(&id));
    const kelo_test::ErrorView reason = kelo_test::takeLastException();
    EXPECT_EQ("connection already closed by the client", reason.description);
    EXPECT_TRUE(log.contains("ERROR", "connection already closed by the client {(0x86004e9f:1, 6, 20127)"));
    EXPECT_TRUE(up->getIsClosed());
}

// A stub name another stub holds on the channel is replaced by a UUID text.
TEST_F(ClusterFixture, ATakenStubNameIsReplaced) {
    BaseConnection* first = nullptr;
    ASSERT_EQ(0, connect(nullptr, &first));
    InterfaceSmartPtr<kelo::IObjectUnknown> made;
    ASSERT_EQ(0, kelo::CreateInstance<BaseConnection>(kelo::IID_IObjectUnknown, reinterpret_cast<void**>(&made)));
    BaseConnection* second = connectionOf(made.get());
    second->initialize(kelo::ApiManagers::process(), "", "app1", nullptr);
    second->setRemoteConnectionName(first->getStubName());
    LogCollector log("api.base.BaseConnection", log4cxx::Level::getDebug());
    second->enable(first->getPhysicalConnection(), false);
    EXPECT_NE(first->getStubName(), second->getStubName());
    EXPECT_EQ(36u, second->getStubName().size());
    EXPECT_TRUE(log.contains("DEBUG", ") ... retrying registration with Interface ID: " + second->getStubName()));
    second->close(-1, -1);
}

// Contexts of the actions below (UUID texts, as every action's).
const std::string CTX_A = "aaaaaaaa-0000-4000-8000-000000000001";
const std::string CTX_B = "bbbbbbbb-0000-4000-8000-000000000002";
const std::string CTX_WAIT = "cccccccc-0000-4000-8000-000000000003";

// An action that counts the answers routed to it; sessionCreated completes it.
class AnsweredAction : public kelo::ConnectionAction {
public:
    explicit AnsweredAction(const std::string& context) : ConnectionAction("AnsweredAction", nullptr, nullptr, context) {}
    void execute() override { setState(kelo::ACTION_SENT); }
    void sessionCreated(corvCDRMarshal::Owned<ACE_CString>, uint32_t, const ACE_CString&, AttributeList&) override {
        ++answers;
        completeWith(kelo::ACTION_SUCCEEDED, true);
    }
    void suspend() override { ++suspended; }
    void resume() override { ++resumed; }
    std::atomic<int> answers{0};
    std::atomic<int> suspended{0};
    std::atomic<int> resumed{0};
};

// A connection of its own, initialised and connected (no transport), with
// actions submitted to it.
class RoutingTest : public ::testing::Test {
protected:
    RoutingTest() {
        EXPECT_EQ(0, kelo::CreateInstance<BaseConnection>(kelo::IID_IObjectUnknown, reinterpret_cast<void**>(&held_)));
        connection = connectionOf(held_.get());
        connection->initialize(kelo::ApiManagers::process(), "", "app1", nullptr);
        connection->setIsConnected(true);
        connection->setIsValid(true);
    }
    ~RoutingTest() override {
        // No transport: nothing to tell a manager.
        connection->setIsConnected(false);
        connection->close(-1, -1);
    }

    AnsweredAction* submit(const std::string& context) {
        AnsweredAction* made = new AnsweredAction(context);
        InterfaceSmartPtr<IAction> action;
        made->QueryInterface(kelo::IID_IAction, reinterpret_cast<void**>(&action));
        made->Release();
        InterfaceSmartPtr<kelo::IWaitHandle> waitHandle;
        *&waitHandle = connection->submit(action.get(), false);
        actions_.push_back(action);
        return made;
    }
    void answerCreated(const char* context) {
        AttributeList attributes;
        connection->sessionCreated(corvCDRMarshal::Owned<ACE_CString>(context ? new ACE_CString(context) : nullptr),
                                   5u, ACE_CString("s5"), attributes);
    }

    InterfaceSmartPtr<kelo::IObjectUnknown> held_;
    BaseConnection* connection = nullptr;
    std::vector<InterfaceSmartPtr<IAction>> actions_;
};

// An answer reaches only the pending action of its context, once.
TEST_F(RoutingTest, AnswersReachOnlyTheirPendingAction) {
    AnsweredAction* a = submit(CTX_A);
    AnsweredAction* b = submit(CTX_B);
    answerCreated("ctx-unknown");
    EXPECT_EQ(0, a->answers + b->answers);

    LogCollector log("api.base.BaseConnection", log4cxx::Level::getError());
    answerCreated(nullptr);
    EXPECT_EQ(std::vector<std::string>{"BaseConnection::sessionCreated.contextID"}, log.messagesAt("ERROR"));
    EXPECT_EQ(0, a->answers + b->answers);
    EXPECT_EQ((std::vector<std::string>{CTX_A, CTX_B}), connection->pendingContexts());

    answerCreated(CTX_A.c_str());
    EXPECT_EQ(1, a->answers.load());
    EXPECT_EQ(kelo::ACTION_SUCCEEDED, a->BaseAction::getState());
    // Completed: its cancel went through the handler; a second answer finds nothing.
    answerCreated(CTX_A.c_str());
    EXPECT_EQ(1, a->answers.load());
    EXPECT_EQ(0, b->answers.load());
    EXPECT_EQ(kelo::ACTION_SENT, b->BaseAction::getState());
}

// A second action under an occupied context is not entered; cancelling it
// leaves the first pending, and the answer still reaches the first.
TEST_F(RoutingTest, CancellingTheSecondActionOfAContextKeepsTheFirst) {
    AnsweredAction* first = submit(BaseConnection::GET_SESSIONS_CONTEXT);
    AnsweredAction* second = submit(BaseConnection::GET_SESSIONS_CONTEXT);
    connection->cancel(second);
    EXPECT_EQ(std::vector<std::string>{BaseConnection::GET_SESSIONS_CONTEXT}, connection->pendingContexts());
    answerCreated(BaseConnection::GET_SESSIONS_CONTEXT);
    EXPECT_EQ(1, first->answers.load());
    EXPECT_EQ(0, second->answers.load());
}

// suspend and resume reach every pending action; the flag follows.
TEST_F(RoutingTest, SuspendAndResumeReachEveryPendingAction) {
    AnsweredAction* a = submit(CTX_A);
    AnsweredAction* b = submit(CTX_B);
    connection->suspend();
    EXPECT_TRUE(connection->getIsSuspended());
    EXPECT_EQ(1, a->suspended.load());
    EXPECT_EQ(1, b->suspended.load());
    connection->resume();
    EXPECT_FALSE(connection->getIsSuspended());
    EXPECT_EQ(1, a->resumed.load());
    EXPECT_EQ(1, b->resumed.load());
}

// A received call that did not unmarshal fails every pending action and
// ends the connection with 0x86004E8B.
TEST_F(RoutingTest, ACallThatDidNotUnmarshalEndsTheConnection) {
    AnsweredAction* a = submit(CTX_A);
    AnsweredAction* b = submit(CTX_B);
    auto* call = new IVorORK2APIConnection::sessionCreated_Call();
    ACE_Message_Block body(8);
    body.copy("\x01", 1);  // the flag octet and no argument
    call->unmarshal(&body);
    ASSERT_LT(call->getStatus(), 0);
    connection->complete(0, call);
    for (AnsweredAction* action : {a, b}) {
        EXPECT_EQ(kelo::ACTION_FAILED, action->BaseAction::getState());
        EXPECT_EQ(MARSHAL_ERROR, kelo_test::lastExceptionOf(action).code);
        EXPECT_EQ(0, action->answers.load());
    }
    EXPECT_TRUE(connection->pendingContexts().empty());
    const char* id = nullptr;
    EXPECT_EQ(MARSHAL_ERROR, connection->getId(&id));
    EXPECT_EQ("error during marshalling ... data lost", kelo_test::takeLastException().description);
}

// A lost transport leaves the connection disconnected: each pending action
// is told; one that fails on any error fails (and leaves the table), the
// other waits disconnected.
TEST_F(RoutingTest, ALostTransportDisconnectsTheConnectionAndTellsItsActions) {
    AnsweredAction* failing = submit(CTX_A);
    failing->setShouldFailOnAnyError(true);
    AnsweredAction* waiting = submit(CTX_B);
    connection->complete(-10057, nullptr);
    EXPECT_FALSE(connection->getIsConnected());
    EXPECT_TRUE(connection->getIsValid());
    EXPECT_EQ(kelo::ACTION_FAILED, failing->BaseAction::getState());
    EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, kelo_test::lastExceptionOf(failing).code);
    EXPECT_EQ(kelo::ACTION_DISCONNECTED, waiting->BaseAction::getState());
    EXPECT_EQ(std::vector<std::string>{CTX_B}, connection->pendingContexts());
    // A failed action that stays in the table (the API's shutdown leaves
    // them there) stays failed when a loss is sensed.
    connection->signalForShutdown();
    connection->complete(-10057, nullptr);
    EXPECT_EQ(kelo::ACTION_FAILED, waiting->BaseAction::getState());
    EXPECT_EQ(kelo::KELO_E_SHUT_DOWN, kelo_test::lastExceptionOf(waiting).code);
}

// The API's shutdown wakes a thread waiting for a connection action: the
// action failed with 0x86004E90; the connection has ended with 0x86004EA0.
TEST_F(RoutingTest, ShutdownWakesAWaitingThread) {
    AnsweredAction* made = new AnsweredAction(CTX_WAIT);
    InterfaceSmartPtr<IAction> action;
    made->QueryInterface(kelo::IID_IAction, reinterpret_cast<void**>(&action));
    made->Release();
    InterfaceSmartPtr<kelo::IWaitHandle> waitHandle;
    *&waitHandle = connection->submit(action.get(), false);
    std::promise<void> started;
    std::future<kelo_test::ErrorView> woken = std::async(std::launch::async, [&] {
        started.set_value();
        return kelo_test::raisedBy([&] { waitHandle->wait(kelo::TIMEOUT_INFINITE); });
    });
    started.get_future().wait();
    connection->signalForShutdown();
    ASSERT_EQ(std::future_status::ready, woken.wait_for(std::chrono::seconds(60)));
    EXPECT_EQ(0, woken.get().code);
    EXPECT_EQ(kelo::ACTION_FAILED, action->getState());
    EXPECT_EQ(kelo::KELO_E_SHUT_DOWN, kelo_test::lastExceptionOf(action.get()).code);
    EXPECT_EQ(std::vector<std::string>{CTX_WAIT}, connection->pendingContexts()) << "failed actions stay";
    const char* id = nullptr;
    EXPECT_EQ(CONNECTION_SHUT_DOWN, connection->getId(&id));
    EXPECT_EQ("conneciton was already shutdown by the client", kelo_test::takeLastException().description);
}

}  // namespace
