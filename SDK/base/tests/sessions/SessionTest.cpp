#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/core/BaseNamedAttributes.h"
#include "SDK/base/public/ITaskHandles.h"
#include "SDK/base/tasks/BaseTaskInputHandle.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/tests/sessions/SessionTestSupport.h"
#include "SDK/base/streams/StreamAllocation.h"

#include "testing/Eventually.h"
#include "testing/LogCollector.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

// Sessions of a connection against the session-manager stand-in on
// loopback: creation and opening with the flag, id and name rules, the road
// of a task input, and the binding of the session's stub.
namespace {

using kelo::BaseSession;
using kelo::IObjectUnknown;
using kelo::InterfaceSmartPtr;
using kelo_test::SessionFixture;
using testing_util::LogCollector;

const int32_t SESSION_TEST_NULL_ARGUMENT = static_cast<int32_t>(0x86004E35);
const int32_t NO_INTERFACE = static_cast<int32_t>(0x86004E39);
const int32_t NO_CALLBACK = static_cast<int32_t>(0x86004E4D);
const int32_t SESSION_TYPE = static_cast<int32_t>(0x86004E71);
const int32_t CALLBACK_NOT_REQUIRED = static_cast<int32_t>(0x86004E76);
const int32_t NAME_TOO_LONG = static_cast<int32_t>(0x86004E7D);
const int32_t SESSION_ID = static_cast<int32_t>(0x86004EA4);
const int32_t TASK_REFUSED = static_cast<int32_t>(0x8800ABCE);

// The context of a stand-in line "<method> <context> ...".
std::string sessionTestContextOf(const std::string& line) {
    testing_util::RegexMatch match;
    return testing_util::regexSearch(line, match, testing_util::Regex("^\\S+ (\\S+)")) ? match[1].str() : "";
}

InterfaceSmartPtr<kelo::ITaskInputHandle2> handleOf(IObjectUnknown* object) {
    InterfaceSmartPtr<kelo::ITaskInputHandle2> handle;
    if (object) {
        EXPECT_EQ(0, object->QueryInterface(kelo::IID_ITaskInputHandle2, reinterpret_cast<void**>(&handle)));
    }
    return handle;
}

int32_t statOf(kelo::ITaskInputHandle2* handle) {
    int32_t state = 0;
    EXPECT_EQ(0, handle->stat(&state));
    return state;
}

// Each row: the flags and callback given, then the flags the session holds
// or the refusal (its code and a text it contains). Refusals send nothing:
// after the table, the manager has seen the accepted ones only. Every
// accepted session reaches the manager with "submissionUser" alice first,
// then registers its stub under the manager-side session's name.
TEST_F(SessionFixture, CreationFollowsTheFlagRules) {
    kelo_test::CountingCallback callback;
    struct Case {
        uint32_t flags;
        bool withCallback;
        uint32_t held;
        int32_t code;
        const char* text;
        const char* sendAsap;
    } cases[] = {
        {0x0, false, 0x505, 0, "", "1"},
        {0x8, true, 0x409, 0, "", "1"},
        {0x205, false, 0x605, 0, "", "0"},
        {0x0, true, 0, CALLBACK_NOT_REQUIRED, "SF_RECEIVE_ASYNC", ""},
        {0x8, false, 0, NO_CALLBACK, "no callback specified", ""},
        {0x108, true, 0, SESSION_TYPE, "invalid combination", ""},
        {0x2, false, 0, SESSION_TYPE, "unknown session type", ""},
        {0x1000, false, 0, SESSION_TYPE, "unknown session type", ""},
    };
    LogCollector log("api.base.BaseConnection", log4cxx::Level::getError());
    int accepted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
        BaseSession* session = nullptr;
        const int32_t result = create(c.flags, c.withCallback ? &callback : nullptr, &session);
        if (c.code != 0) {
            EXPECT_EQ(c.code, result);
            EXPECT_EQ(nullptr, session);
            const kelo_test::ErrorView error = kelo_test::takeLastException();
            EXPECT_EQ(c.code, error.code);
            EXPECT_NE(std::string::npos, error.description.find(c.text)) << error.description;
            EXPECT_TRUE(log.contains("ERROR", error.description));
            continue;
        }
        ASSERT_EQ(0, result);
        ASSERT_NE(nullptr, session);
        ++accepted;
        EXPECT_EQ(c.held, session->getFlags());
        const std::vector<std::string> created = managerLinesAtLeast("createSession ", accepted);
        ASSERT_EQ(static_cast<size_t>(accepted), created.size());
        const std::string& line = created.back();
        EXPECT_NE(std::string::npos, line.find(std::string("sendAsap=") + c.sendAsap)) << line;
        EXPECT_NE(std::string::npos, line.find("name=s1 type=type1 ")) << line;
        EXPECT_NE(std::string::npos, line.find(" attrs=submissionUser=alice ")) << line;
        // "session-init <stub> on <name>": the manager's receiver of the
        // session's name took "<name>::init", which names the client's stub.
        const std::string name = session->getRemoteSessionName();
        EXPECT_EQ(36u, name.size());
        EXPECT_EQ("session-init " + name + " on " + name,
                  manager_->awaitLine("session-init " + session->getStubName()));
        EXPECT_TRUE(session->getIsValid());
        EXPECT_TRUE(session->getIsConnected());
        EXPECT_EQ(session, kelo_test::sessionOf(connection_->findSession(session->getSessionId()).get()));
    }
    EXPECT_EQ(static_cast<size_t>(accepted), managerLinesAtLeast("createSession ", accepted).size());
}

// A name of exactly API_LIMIT_SESSION_NAME characters passes, one more is
// refused with the limit in the text; named attributes follow the user.
TEST_F(SessionFixture, NameLimitAndAttributes) {
    const std::string longest(256, 'n');
    kelo::InterfaceSmartPtr<kelo::INamedAttributes> attributes;
    ASSERT_EQ(0, kelo::CreateInstance<kelo::BaseNamedAttributes>(kelo::IID_INamedAttributes,
                                                                 reinterpret_cast<void**>(&attributes)));
    ASSERT_EQ(0, attributes->setStringAttribute("sessionTag", "tag1"));
    EXPECT_EQ(NAME_TOO_LONG, create(0, nullptr, nullptr, longest + "n"));
    const kelo_test::ErrorView error = kelo_test::takeLastException();
    EXPECT_NE(std::string::npos, error.description.find("sessionName")) << error.description;
    EXPECT_NE(std::string::npos, error.description.find("256 characters")) << error.description;
    ASSERT_EQ(0, create(0, nullptr, nullptr, longest, attributes.get()));
    const std::vector<std::string> created = managerLinesAtLeast("createSession ", 1);
    ASSERT_EQ(1u, created.size());
    EXPECT_NE(std::string::npos, created[0].find("name=" + longest + " ")) << created[0];
    EXPECT_NE(std::string::npos, created[0].find("attrs=submissionUser=alice;sessionTag=tag1 ")) << created[0];
}

// Ids between blanks open; anything that is not a plain decimal number up
// to 4294967295 is refused before anything is sent (a larger one would
// wrap onto another session). An id already open gives a second object,
// whose stub name collides with the first's on the channel and becomes a
// UUID; the table keeps the first, also once the second is gone.
TEST_F(SessionFixture, OpeningByIdAndTheTableOfSessions) {
    for (const char* bad : {"-12", "", "1 2", "12a", "4294967297", "00000000004294967296", "+12"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(SESSION_ID, open(bad, 0));
        const kelo_test::ErrorView error = kelo_test::takeLastException();
        EXPECT_EQ(SESSION_ID, error.code);
        EXPECT_NE(std::string::npos, error.description.find(std::string("SessionID Invalid: ") + bad))
            << error.description;
    }
    BaseSession* first = nullptr;
    ASSERT_EQ(0, open(" 12 ", 0, &first));
    const std::vector<std::string> attached = managerLinesAtLeast("attachSession ", 1);
    ASSERT_EQ(1u, attached.size()) << "the refused ids sent nothing";
    EXPECT_NE(std::string::npos, attached[0].find(" 12 attrs=submissionUser=alice on ")) << attached[0];
    const char* id = nullptr;
    ASSERT_EQ(0, first->getId(&id));
    EXPECT_STREQ("12", id);
    EXPECT_EQ(first->getRemoteSessionName(), first->getStubName());
    EXPECT_EQ(0x505u, first->getFlags());

    LogCollector debug("api.base.BaseSession", log4cxx::Level::getDebug());
    BaseSession* second = nullptr;
    ASSERT_EQ(0, open("0000012", 0, &second));
    ASSERT_NE(first, second);
    EXPECT_EQ(first->getRemoteSessionName(), second->getRemoteSessionName());
    const std::string stub = second->getStubName();
    EXPECT_EQ(36u, stub.size());
    EXPECT_NE(second->getRemoteSessionName(), stub);
    EXPECT_TRUE(debug.contains("DEBUG", "retrying registration with Interface ID: " + stub));
    manager_->awaitLine("session-init " + stub);
    EXPECT_EQ(first, kelo_test::sessionOf(connection_->findSession(12).get()));

    LogCollector info("api.base.BaseSession", log4cxx::Level::getInfo());
    EXPECT_EQ(0, second->close(-1, -1));
    held_.pop_back();
    // The line comes when the last reference goes, which may be an action's
    // on another thread.
    EXPECT_TRUE(info.waitFor("INFO", "Session 12 ended: #tasks received 0"));
    EXPECT_EQ(first, kelo_test::sessionOf(connection_->findSession(12).get()));
}

// With flag 0x1 (flags 0) the send returns only once the manager took the
// task: the id it gave is the handle's, the submission accepted.
TEST_F(SessionFixture, WaitingSendReturnsOnTheManagersAnswer) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    InterfaceSmartPtr<IObjectUnknown> input = message();
    IObjectUnknown* out = nullptr;
    std::future<int32_t> sending = std::async(std::launch::async, [&] { return session->sendTaskInput(input.get(), &out); });
    const std::string line = manager_->awaitLine("submitTask ");
    ASSERT_FALSE(line.empty());
    EXPECT_NE(std::string::npos, line.find("attrs=priorityTask=false bytes=8 ")) << line;
    EXPECT_EQ(std::future_status::timeout, sending.wait_for(std::chrono::milliseconds(100)))
        << "returned before the manager's answer";
    manager_->tell("taskSubmitted " + sessionTestContextOf(line) + " 77");
    ASSERT_EQ(0, sending.get());
    InterfaceSmartPtr<kelo::ITaskInputHandle2> handle = handleOf(out);
    out->Release();
    const char* id = nullptr;
    ASSERT_EQ(0, handle->getId(&id));
    EXPECT_STREQ("77", id);
    EXPECT_EQ(kelo::SUBMISSION_ACCEPTED, statOf(handle.get()));
    EXPECT_TRUE(session->pendingContexts().empty());
}

// A waiting send that the manager refuses fails with the manager's error and
// leaves nothing pending.
TEST_F(SessionFixture, RefusedWaitingSendLeavesNothingPending) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    InterfaceSmartPtr<IObjectUnknown> input = message();
    IObjectUnknown* out = nullptr;
    // The failure is the sending thread's last exception.
    std::future<std::pair<int32_t, int32_t>> sending = std::async(std::launch::async, [&] {
        const int32_t result = session->sendTaskInput(input.get(), &out);
        return std::make_pair(result, kelo_test::takeLastException().code);
    });
    manager_->tell("submitTaskFailed " + sessionTestContextOf(manager_->awaitLine("submitTask ")));
    const std::pair<int32_t, int32_t> outcome = sending.get();
    EXPECT_EQ(TASK_REFUSED, outcome.first);
    EXPECT_EQ(TASK_REFUSED, outcome.second);
    EXPECT_EQ(nullptr, out);
    EXPECT_TRUE(session->pendingContexts().empty());
}

// Without flag 0x1 the send returns once the call is out; the handle is
// pending until the answer, which completes it and empties the table. The
// three-argument form passes its priority on.
TEST_F(SessionFixture, NonWaitingSendAndPriority) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0x10, nullptr, &session));
    InterfaceSmartPtr<IObjectUnknown> input = message();
    IObjectUnknown* out = nullptr;
    ASSERT_EQ(0, session->sendTaskInputWithPriority(input.get(), true, &out));
    InterfaceSmartPtr<kelo::ITaskInputHandle2> handle = handleOf(out);
    out->Release();
    EXPECT_EQ(kelo::SUBMISSION_PENDING, statOf(handle.get()));
    const std::string line = manager_->awaitLine("submitTask ");
    EXPECT_NE(std::string::npos, line.find("attrs=priorityTask=true ")) << line;
    EXPECT_EQ(1u, session->pendingContexts().size());
    manager_->tell("taskSubmitted " + sessionTestContextOf(line) + " 78");
    EXPECT_EQ(0, handle->waitForCompletion(-1));
    EXPECT_EQ(kelo::SUBMISSION_ACCEPTED, statOf(handle.get()));
    const char* id = nullptr;
    ASSERT_EQ(0, handle->getId(&id));
    EXPECT_STREQ("78", id);
    EXPECT_TRUE(testing_util::eventually([&] { return session->pendingContexts().empty(); }));
}

// A task sent without waiting has no wait handle until it is waited on: a
// wait that began before the answer wakes at it, and one that begins after
// it ends at once, for an accepted task and a refused one alike.
TEST_F(SessionFixture, NonWaitingSendIsWaitedForBeforeOrAfterItsAnswer) {
    struct Case {
        const char* name;
        bool waitedFirst;
        bool refused;
    };
    const Case cases[] = {{"waited for, then accepted", true, false},
                          {"accepted, then waited for", false, false},
                          {"waited for, then refused", true, true},
                          {"refused, then waited for", false, true}};
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0x10, nullptr, &session));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InterfaceSmartPtr<IObjectUnknown> input = message();
        IObjectUnknown* out = nullptr;
        ASSERT_EQ(0, session->sendTaskInputWithPriority(input.get(), false, &out));
        InterfaceSmartPtr<kelo::ITaskInputHandle2> handle = handleOf(out);
        out->Release();
        const std::vector<std::string> pending = session->pendingContexts();
        ASSERT_EQ(1u, pending.size());
        ASSERT_FALSE(manager_->awaitLine("submitTask " + pending[0]).empty());
        if (c.waitedFirst) {
            EXPECT_EQ(1, handle->waitForCompletion(0)) << "still pending";
        }
        manager_->tell(c.refused ? "submitTaskFailed " + pending[0] : "taskSubmitted " + pending[0] + " 7");
        if (c.waitedFirst) {
            EXPECT_EQ(0, handle->waitForCompletion(60));
        } else {
            EXPECT_TRUE(testing_util::eventually([&] { return statOf(handle.get()) != kelo::SUBMISSION_PENDING; }));
            EXPECT_TRUE(testing_util::eventually([&] { return handle->waitForCompletion(0) == 0; }));
        }
        EXPECT_EQ(c.refused ? kelo::SUBMISSION_FAILED : kelo::SUBMISSION_ACCEPTED, statOf(handle.get()));
        EXPECT_TRUE(testing_util::eventually([&] { return session->pendingContexts().empty(); }));
    }
}

// A null message or a message that is not an output stream: the argument's
// error; the out handle untouched for the first, null for the second.
TEST_F(SessionFixture, SendArgumentErrors) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0x10, nullptr, &session));
    IObjectUnknown* untouched = reinterpret_cast<IObjectUnknown*>(0x1);
    EXPECT_EQ(SESSION_TEST_NULL_ARGUMENT, session->sendTaskInput(nullptr, &untouched));
    EXPECT_EQ(reinterpret_cast<IObjectUnknown*>(0x1), untouched);
    EXPECT_EQ("messageStream", kelo_test::takeLastException().description);

    InterfaceSmartPtr<kelo::IInputStream> notOutput;
    ASSERT_EQ(0, kelo::ikeloAllocateInputStream(&notOutput));
    IObjectUnknown* out = reinterpret_cast<IObjectUnknown*>(0x1);
    EXPECT_EQ(NO_INTERFACE, session->sendTaskInput(notOutput.get(), &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(SESSION_TEST_NULL_ARGUMENT, session->sendTaskInputWithPriority(message().get(), false, nullptr, nullptr));
    EXPECT_EQ("taskInputHandle", kelo_test::takeLastException().description);
    EXPECT_EQ(0, session->signalEndOfInput());
    EXPECT_TRUE(managerLines("submitTask ").empty());
}

// The session answers its own interfaces but not IReconnectHost; its id
// text is kept, "0" for id 0.
TEST_F(SessionFixture, InterfacesAndIdText) {
    manager_->tell("next-session 0");
    ASSERT_FALSE(manager_->awaitLine("steered next-session").empty());
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    ASSERT_EQ(0u, session->getSessionId());
    const char* first = nullptr;
    const char* again = nullptr;
    ASSERT_EQ(0, session->getId(&first));
    ASSERT_EQ(0, session->getId(&again));
    EXPECT_STREQ("0", first);
    EXPECT_EQ(first, again);

    for (const char* iid : {kelo::IID_IObjectUnknown, kelo::IID_ISession, kelo::IID_ISession2, kelo::IID_ISession3,
                            kelo::IID_IActionHandler, kelo::IID_IReconnectSync, kelo::IID_IApiShutdownClient}) {
        void* out = nullptr;
        EXPECT_EQ(0, session->QueryInterface(iid, &out)) << iid;
        ASSERT_NE(nullptr, out);
        static_cast<kelo::ISession*>(session)->Release();
    }
    void* host = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(NO_INTERFACE, session->QueryInterface(kelo::IID_IReconnectHost, &host));
    EXPECT_EQ(nullptr, host);
    EXPECT_EQ(std::string("Interface not supported - ") + kelo::IID_IReconnectHost,
              kelo_test::takeLastException().description);
    EXPECT_EQ(static_cast<int32_t>(0x86004E38),
              kelo_test::raisedBy([&] { session->registerForReconnect(nullptr); }).code);
}

// The connection's close closes every session; the table empties.
TEST_F(SessionFixture, ConnectionCloseClosesItsSessions) {
    BaseSession* a = nullptr;
    BaseSession* b = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &a));
    ASSERT_EQ(0, create(0, nullptr, &b));
    connection_->close(-1, -1);
    EXPECT_TRUE(a->getIsClosed());
    EXPECT_TRUE(b->getIsClosed());
    EXPECT_FALSE(connection_->findSession(a->getSessionId()));
    EXPECT_FALSE(connection_->findSession(b->getSessionId()));
    EXPECT_EQ(nullptr, a->getConnection());
}

}  // namespace
