#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/core/BaseNamedAttributes.h"
#include "SDK/base/actions/CloseConnection.h"
#include "SDK/base/actions/CloseSession.h"
#include "SDK/base/actions/CreateSession.h"
#include "SDK/base/tests/sessions/DeliveryTestSupport.h"
#include "SDK/base/actions/EndOfTasks.h"
#include "SDK/base/actions/InitConnection.h"
#include "SDK/base/actions/InitSession.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloErrors.h"
#include "SDK/base/streams/StreamAllocation.h"
#include "SDK/base/core/WaitHandle.h"

#include "testing/Eventually.h"
#include "testing/LogCollector.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

// The session actions against the session-manager stand-in on loopback,
// which prints each call as it arrives: what createSession, init and close
// carry, the manager's refusal for lack of resources and its suspension of
// the connection, the answer's attributes, the constructions that lack a
// part, EndOfTasks' completion on its send, and the answers an action does
// not expect.
namespace {

using kelo::BaseSession;
using kelo::IAction;
using kelo::InterfaceSmartPtr;
using kelo_test::ErrorView;
using kelo_test::lastExceptionOf;
using testing_util::LogCollector;
using testing_util::eventually;

const testing_util::Regex SESSION_ACTIONS_TEST_UUID_TEXT("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");

bool sessionActionsTestSignalled(IAction* action) {
    try {
        action->getWaitHandle()->wait(0);
        return true;
    } catch (...) {
        return false;
    }
}

// The action as its submitter holds it, with a wait handle of its own and
// no handler: its callbacks can be called as the routing calls them.
template <class Action>
InterfaceSmartPtr<IAction> waiting(Action* made) {
    InterfaceSmartPtr<IAction> action;
    *&action = made;
    InterfaceSmartPtr<kelo::IWaitHandle> waitHandle;
    *&waitHandle = new kelo::WaitHandle();
    action->setWaitHandle(waitHandle.get());
    return action;
}

InterfaceSmartPtr<kelo::INamedAttributes> attributeSet(const std::vector<std::pair<std::string, std::string>>& pairs) {
    InterfaceSmartPtr<kelo::INamedAttributes> named;
    EXPECT_EQ(0, kelo::CreateInstance<kelo::BaseNamedAttributes>(kelo::IID_INamedAttributes,
                                                                  reinterpret_cast<void**>(&named)));
    for (const auto& pair : pairs) EXPECT_EQ(0, named->setStringAttribute(pair.first.c_str(), pair.second.c_str()));
    return named;
}

corvCDRMarshal::Owned<ACE_CString> ownedText(const std::string& text) {
    return corvCDRMarshal::Owned<ACE_CString>(new ACE_CString(text.c_str()));
}

class SessionActionsTest : public kelo_test::DeliveryFixture {
protected:
    // The stand-in's createSession lines.
    std::vector<std::string> creations() const { return managerLines("createSession "); }

    // Creates a session on another thread, as a program whose call waits.
    struct PendingCreation {
        std::thread thread;
        std::atomic<bool> done{false};
        int32_t result = -1;
        ~PendingCreation() {
            if (thread.joinable()) thread.join();
        }
    };
    void createLater(PendingCreation& pending) {
        pending.thread = std::thread([this, &pending] {
            pending.result = create(0, nullptr);
            pending.done = true;
        });
    }
    // The connection's pending CreateSession of the context.
    InterfaceSmartPtr<IAction> creationOf(const std::string& context) {
        return connection_->getAction(context, false);
    }
};

// Close flags with bit 0 set end the session at the manager (close with
// false); any other flags only detach this client (true).
TEST_F(SessionActionsTest, CloseFlagsOnTheWire) {
    struct Case {
        int32_t flags;
        const char* detachOnly;
    };
    for (const Case& c : {Case{1, "0"}, Case{3, "0"}, Case{2, "1"}}) {
        SCOPED_TRACE(c.flags);
        BaseSession* session = nullptr;
        ASSERT_EQ(0, create(0, nullptr, &session));
        const std::string name = session->getRemoteSessionName();
        EXPECT_EQ(0, session->close(c.flags, 0));
        EXPECT_EQ(1u, managerLinesAtLeast("session-close " + std::string(c.detachOnly) + " on " + name, 1).size());
        EXPECT_TRUE(managerLines("session-close " + std::string(c.detachOnly == std::string("0") ? "1" : "0") +
                                 " on " + name)
                        .empty());
    }
}

// The record's result-delivery flag: asynchronous receive (0x8), or 0x4
// with 0x100; 0x4 with 0x200 is not delivered.
TEST_F(SessionActionsTest, ResultDeliveryFlag) {
    struct Case {
        uint32_t flags;
        const char* sendAsap;
    };
    // Outlives the sessions, which the fixture closes after the test.
    static kelo_test::CountingCallback callback;
    for (const Case& c : {Case{0x8, "1"}, Case{0x104, "1"}, Case{0x204, "0"}}) {
        SCOPED_TRACE(c.flags);
        const std::string name = "flags" + std::to_string(c.flags);
        ASSERT_EQ(0, create(c.flags, (c.flags & 0x8) ? &callback : nullptr, nullptr, name));
        const std::vector<std::string> lines = managerLines("createSession ");
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(std::string::npos, lines.back().find(" name=" + name + " type=type1 sendAsap=" + c.sendAsap + " "))
            << lines.back();
    }
}

// The attribute list begins with the connection's user; an empty set (or
// none) adds nothing, and the caller's pairs follow.
TEST_F(SessionActionsTest, AttributesOfTheRecord) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> pairs;
        bool noSet;
        const char* sent;
    };
    const Case cases[] = {
        {"none", {}, true, "attrs=submissionUser=alice -> "},
        {"empty", {}, false, "attrs=submissionUser=alice -> "},
        {"own", {{"taskTag", "t1"}}, false, "attrs=submissionUser=alice;taskTag=t1 -> "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InterfaceSmartPtr<kelo::INamedAttributes> named;
        if (!c.noSet) named = attributeSet(c.pairs);
        ASSERT_EQ(0, create(0, nullptr, nullptr, c.name, named.get()));
        const std::vector<std::string> lines = creations();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(std::string::npos, lines.back().find(std::string("name=") + c.name + " ")) << lines.back();
        EXPECT_NE(std::string::npos, lines.back().find(c.sent)) << lines.back();
    }
}

// The common data goes on the wire as the session holds it.
TEST_F(SessionActionsTest, CommonDataOfTheRecord) {
    InterfaceSmartPtr<kelo::IOutputStream> common;
    ASSERT_EQ(0, kelo::ikeloAllocateOutputStream(&common));
    const int32_t values[] = {1, 2, 3};
    ASSERT_EQ(0, common->write(const_cast<int32_t*>(values), 3, 0));
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session, "data", nullptr, common.get()));
    const std::vector<std::string> lines = creations();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::string::npos,
              lines.back().find(" data=" + std::to_string(session->getCommonData()->total_length()) + " "))
        << lines.back();
    EXPECT_GT(session->getCommonData()->total_length(), 0u);
}

// "recoverable" makes the session recoverable only with exactly "true".
TEST_F(SessionActionsTest, RecoverableOnlyForExactlyTrue) {
    struct Case {
        const char* value;
        bool recoverable;
    };
    for (const Case& c : {Case{"true", true}, Case{"TRUE", false}, Case{"yes", false}}) {
        SCOPED_TRACE(c.value);
        steer(std::string("session-attributes recoverable=") + c.value);
        BaseSession* session = nullptr;
        ASSERT_EQ(0, create(0, nullptr, &session, std::string("r") + c.value));
        EXPECT_EQ(c.recoverable, session->getIsRecoverable());
    }
}

// A refusal for lack of resources (message 31013) suspends the creation:
// its caller keeps waiting, and the manager's resume sends one new request
// under the same context, whose answer completes it.
TEST_F(SessionActionsTest, RefusalForLackOfResourcesWaitsForResume) {
    steer("refuse-createSession 89007925");
    PendingCreation pending;
    createLater(pending);
    ASSERT_TRUE(eventually([&] { return !creations().empty(); }, 60000));
    testing_util::RegexMatch match;
    const std::string refused = creations()[0];
    ASSERT_TRUE(testing_util::regexSearch(refused, match, testing_util::Regex("^createSession (\\S+) .* -> refused 89007925 on ")))
        << refused;
    const std::string context = match[1];
    InterfaceSmartPtr<IAction> action = creationOf(context);
    ASSERT_TRUE(action);
    ASSERT_TRUE(eventually([&] { return action->getState() == kelo::ACTION_SUSPENDED; }, 60000));
    EXPECT_FALSE(pending.done.load());
    EXPECT_FALSE(sessionActionsTestSignalled(action.get()));
    EXPECT_EQ(1u, creations().size());

    steer("resume-connections");
    ASSERT_TRUE(eventually([&] { return pending.done.load(); }, 60000));
    EXPECT_EQ(0, pending.result);
    const std::vector<std::string> lines = creations();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(0u, lines[1].find("createSession " + context + " name=s1 ")) << lines[1];
    EXPECT_EQ(std::string::npos, lines[1].find("refused")) << lines[1];
}

// A connection the manager suspended sends no new session until it resumes it.
TEST_F(SessionActionsTest, SuspendedConnectionSendsNothingUntilResume) {
    steer("suspend-connections");
    ASSERT_TRUE(eventually([&] { return connection_->getIsSuspended(); }, 60000));
    LogCollector debug("api.base.actions.CreateSession", log4cxx::Level::getDebug());
    PendingCreation pending;
    createLater(pending);
    std::string held;
    ASSERT_TRUE(debug.waitFor("DEBUG", ") : the connection is suspended, nothing sent", &held, 60000));
    testing_util::RegexMatch match;
    ASSERT_TRUE(testing_util::regexSearch(held, match, testing_util::Regex("execute\\((\\S+)\\)"))) << held;
    InterfaceSmartPtr<IAction> action = creationOf(match[1]);
    ASSERT_TRUE(action);
    EXPECT_EQ(kelo::ACTION_SUSPENDED, action->getState());
    EXPECT_TRUE(creations().empty());
    EXPECT_FALSE(pending.done.load());

    steer("resume-connections");
    ASSERT_TRUE(eventually([&] { return pending.done.load(); }, 60000));
    EXPECT_EQ(0, pending.result);
    const std::vector<std::string> lines = creations();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(0u, lines[0].find("createSession " + action->getContext() + " ")) << lines[0];
}

// An answer with another context is logged as a failed assertion and
// handled all the same.
TEST_F(SessionActionsTest, SessionCreatedWithAnotherContext) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    auto* creation = new kelo::CreateSession(session, connection_->getPhysicalConnection(), attributeSet({}).get());
    InterfaceSmartPtr<IAction> action = waiting(creation);
    LogCollector assertions("api.base", log4cxx::Level::getError());
    AttributeList attributes;
    attributes.names.push_back("recoverable");
    attributes.values.push_back("true");
    creation->sessionCreated(ownedText("00000000-0000-0000-0000-000000000001"), 9, "remote-name", attributes);
    EXPECT_TRUE(assertions.contains("ERROR", "contextID == m_context [CreateSession::sessionCreated]"));
    EXPECT_EQ(kelo::ACTION_SUCCEEDED, action->getState());
    EXPECT_TRUE(sessionActionsTestSignalled(action.get()));
    EXPECT_EQ(9u, creation->getSessionID());
    EXPECT_EQ("remote-name", creation->getRemoteInstaceId());
    EXPECT_TRUE(creation->getIsValid());
    EXPECT_TRUE(creation->getIsSessionRecoverable());
}

// An action that lacks a part it works on is not made: 0x86004E99, with
// the failed assertion logged.
TEST_F(SessionActionsTest, ConstructionWithoutAPartFails) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    InterfaceSmartPtr<kelo::ISession> made;
    ASSERT_EQ(0, kelo::CreateInstance<BaseSession>(kelo::IID_ISession, reinterpret_cast<void**>(&made)));
    BaseSession* bare = dynamic_cast<BaseSession*>(made.get());
    ASSERT_NE(nullptr, bare);
    ASSERT_EQ(nullptr, bare->getCommonData());
    kelo::IPhysicalConnection* physical = connection_->getPhysicalConnection();
    tranzo::Proxy* proxy = session->getProxy();
    InterfaceSmartPtr<kelo::INamedAttributes> named = attributeSet({});
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* logged;
    };
    const Case cases[] = {
        {"CreateSession without a session", [&] { new kelo::CreateSession(nullptr, physical, named.get()); },
         "session != KELO_NULL_PTR"},
        {"CreateSession without common data", [&] { new kelo::CreateSession(bare, physical, named.get()); },
         "session->getCommonData() != KELO_NULL_PTR"},
        {"CreateSession without attributes", [&] { new kelo::CreateSession(session, physical, nullptr); },
         "namedAttributes != KELO_NULL_PTR"},
        {"CreateSession without a physical connection", [&] { new kelo::CreateSession(session, nullptr, named.get()); },
         "physicalConnection != KELO_NULL_PTR"},
        {"InitSession without a session", [&] { new kelo::InitSession(nullptr); }, "session != KELO_NULL_PTR"},
        {"InitSession of an unbound session", [&] { new kelo::InitSession(bare); }, "[InitSession::InitSession]"},
        {"CloseSession without a proxy", [&] { new kelo::CloseSession(nullptr, physical, 1); },
         "proxy != KELO_NULL_PTR"},
        {"CloseSession without a physical connection", [&] { new kelo::CloseSession(proxy, nullptr, 1); },
         "physicalConnection != KELO_NULL_PTR"},
        {"EndOfTasks without a proxy", [&] { new kelo::EndOfTasks(nullptr, physical); }, "proxy != KELO_NULL_PTR"},
        {"InitConnection without a connection", [&] { new kelo::InitConnection(nullptr); },
         "connection != KELO_NULL_PTR"},
        {"CloseConnection without a proxy", [&] { new kelo::CloseConnection(nullptr, physical); },
         "proxy != KELO_NULL_PTR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCollector assertions("api.base", log4cxx::Level::getError());
        const ErrorView refused = kelo_test::raisedBy(c.make);
        EXPECT_EQ(kelo::KELO_E_ASSERTION, refused.code);
        EXPECT_TRUE(assertions.contains("ERROR", c.logged));
    }
}

// EndOfTasks completes as soon as its send has left: the manager never
// answers it. The session's own end-of-input operation sends nothing (the
// manager sees only the action's call, which follows it on the same channel).
TEST_F(SessionActionsTest, EndOfTasksSucceedsOnItsSend) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    EXPECT_EQ(0, session->signalEndOfInput());
    InterfaceSmartPtr<IAction> action;
    *&action = new kelo::EndOfTasks(session->getProxy(), session->getPhysicalConnection());
    EXPECT_TRUE(testing_util::regexMatch(action->getContext(), SESSION_ACTIONS_TEST_UUID_TEXT));
    InterfaceSmartPtr<kelo::IWaitHandle> waitHandle;
    *&waitHandle = session->submit(action.get(), true);
    waitHandle->wait(60);
    EXPECT_EQ(kelo::ACTION_SUCCEEDED, action->getState());
    EXPECT_EQ(1u, managerLinesAtLeast("signalEndOfInput - on " + session->getRemoteSessionName(), 1).size());
    EXPECT_EQ(1u, managerLines("signalEndOfInput ").size());
}

// A second initFinished, after InitSession completed, is dropped by the
// session's routing: the completed action stays as it ended.
TEST_F(SessionActionsTest, SecondInitFinishedIsDropped) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    InterfaceSmartPtr<IAction> action;
    *&action = new kelo::InitSession(session);
    EXPECT_EQ(kelo::InitSession::CONTEXT, action->getContext());
    InterfaceSmartPtr<kelo::IWaitHandle> waitHandle;
    *&waitHandle = session->submit(action.get(), true);
    waitHandle->wait(60);
    ASSERT_EQ(kelo::ACTION_SUCCEEDED, action->getState());
    EXPECT_EQ(2u, managerLinesAtLeast("session-init " + session->getStubName() + " on ", 2).size());
    // Still in the session's table, as a waiting submitter leaves it until it cancels it.
    EXPECT_EQ((std::vector<std::string>{kelo::InitSession::CONTEXT}), session->pendingContexts());
    session->initFinished();
    EXPECT_EQ(kelo::ACTION_SUCCEEDED, action->getState());
    EXPECT_EQ(0, lastExceptionOf(action.get()).code);
    session->cancel(action.get());
}

// The answers an action does not expect: a table per action of the code
// and whether the answer's and the action's names are the catalogue's
// arguments; the two answers the session actions only trace change nothing.
TEST_F(SessionActionsTest, UnexpectedAnswers) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    kelo::IPhysicalConnection* physical = connection_->getPhysicalConnection();
    tranzo::Proxy* sessionProxy = session->getProxy();
    AttributeList none;
    struct Case {
        const char* action;
        const char* answer;
        std::function<InterfaceSmartPtr<IAction>()> run;
        int32_t code;  // 0: the action goes on waiting
        bool named;
    };
    auto initConnection = [&](const std::function<void(kelo::InitConnection&)>& answer) {
        auto* made = new kelo::InitConnection(connection_);
        InterfaceSmartPtr<IAction> action = waiting(made);
        answer(*made);
        return action;
    };
    auto closeConnection = [&](const std::function<void(kelo::CloseConnection&)>& answer) {
        auto* made = new kelo::CloseConnection(connection_->getProxy(), physical);
        InterfaceSmartPtr<IAction> action = waiting(made);
        answer(*made);
        return action;
    };
    auto createSession = [&](const std::function<void(kelo::CreateSession&)>& answer) {
        auto* made = new kelo::CreateSession(session, physical, attributeSet({}).get());
        InterfaceSmartPtr<IAction> action = waiting(made);
        answer(*made);
        return action;
    };
    auto initSession = [&](const std::function<void(kelo::InitSession&)>& answer) {
        auto* made = new kelo::InitSession(session);
        InterfaceSmartPtr<IAction> action = waiting(made);
        answer(*made);
        return action;
    };
    auto closeSession = [&](const std::function<void(kelo::CloseSession&)>& answer) {
        auto* made = new kelo::CloseSession(sessionProxy, physical, 1);
        InterfaceSmartPtr<IAction> action = waiting(made);
        answer(*made);
        return action;
    };
    auto endOfTasks = [&](const std::function<void(kelo::EndOfTasks&)>& answer) {
        auto* made = new kelo::EndOfTasks(sessionProxy, physical);
        InterfaceSmartPtr<IAction> action = waiting(made);
        answer(*made);
        return action;
    };
    const int32_t NOT_EXPECTED = kelo::KELO_E_UNEXPECTED_ANSWER;
    const int32_t NOT_YET = kelo::KELO_E_NOT_IMPLEMENTED;
    const Case cases[] = {
        {"InitConnection", "sessionCreated",
         [&] { return initConnection([&](auto& a) { a.sessionCreated(ownedText("c"), 1, "n", none); }); }, NOT_YET,
         false},
        {"InitConnection", "closeReturn", [&] { return initConnection([](auto& a) { a.closeReturn(); }); }, NOT_YET,
         false},
        {"InitConnection", "sessionAttached",
         [&] { return initConnection([](auto& a) { a.sessionAttached(ownedText("c"), "n"); }); }, NOT_EXPECTED, true},
        {"InitConnection", "suspend", [&] { return initConnection([](auto& a) { a.suspend(); }); }, 0, false},
        {"CloseConnection", "initFinished", [&] { return closeConnection([](auto& a) { a.initFinished(); }); },
         NOT_EXPECTED, true},
        {"CloseConnection", "getSessionsFailed",
         [&] {
             return closeConnection([](auto& a) {
                 a.getSessionsFailed(corvCDRMarshal::Owned<IVorErrorInfo>(new VorErrorInfo(1, "l", "d", "n", {})));
             });
         },
         NOT_EXPECTED, true},
        {"CreateSession", "initFinished", [&] { return createSession([](auto& a) { a.initFinished(); }); },
         NOT_EXPECTED, true},
        {"CreateSession", "sessionAttached",
         [&] { return createSession([](auto& a) { a.sessionAttached(ownedText("c"), "n"); }); }, NOT_EXPECTED, true},
        {"CreateSession", "closeReturn", [&] { return createSession([](auto& a) { a.closeReturn(); }); },
         NOT_EXPECTED, false},
        {"InitSession", "closeReturn", [&] { return initSession([](auto& a) { a.closeReturn(); }); }, NOT_EXPECTED,
         false},
        {"InitSession", "taskSubmitted", [&] { return initSession([](auto& a) { a.taskSubmitted(ownedText("c"), 1); }); },
         NOT_EXPECTED, false},
        {"InitSession", "taskPersisted", [&] { return initSession([](auto& a) { a.taskPersisted(ownedText("c"), 1); }); },
         0, false},
        {"CloseSession", "initFinished", [&] { return closeSession([](auto& a) { a.initFinished(); }); }, NOT_EXPECTED,
         true},
        {"CloseSession", "taskSubmitted",
         [&] { return closeSession([](auto& a) { a.taskSubmitted(ownedText("c"), 1); }); }, NOT_EXPECTED, true},
        {"CloseSession", "returnAttributes",
         [&] { return closeSession([&](auto& a) { a.returnAttributes(none); }); }, 0, false},
        {"EndOfTasks", "initFinished", [&] { return endOfTasks([](auto& a) { a.initFinished(); }); }, NOT_EXPECTED,
         true},
        {"EndOfTasks", "closeReturn", [&] { return endOfTasks([](auto& a) { a.closeReturn(); }); },
         kelo::KELO_E_CREATE_QUERY, false},
        {"EndOfTasks", "taskSubmitted", [&] { return endOfTasks([](auto& a) { a.taskSubmitted(ownedText("c"), 1); }); },
         kelo::KELO_E_CREATE_QUERY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.answer);
        InterfaceSmartPtr<IAction> action = c.run();
        const ErrorView failure = lastExceptionOf(action.get());
        EXPECT_EQ(c.code, failure.code);
        EXPECT_EQ(c.code != 0, sessionActionsTestSignalled(action.get()));
        EXPECT_EQ(c.code != 0 ? kelo::ACTION_FAILED : kelo::ACTION_CREATED, action->getState());
        if (c.code == 0) continue;
        const bool namesAnswer = failure.description.find(c.answer) != std::string::npos;
        const bool namesAction = failure.description.find(c.action) != std::string::npos;
        EXPECT_EQ(c.named, namesAnswer) << failure.description;
        EXPECT_EQ(c.named, namesAction) << failure.description;
    }
}

}  // namespace
