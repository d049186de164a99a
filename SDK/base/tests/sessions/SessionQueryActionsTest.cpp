#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/actions/AttachSession.h"
#include "SDK/base/tests/sessions/DeliveryTestSupport.h"
#include "SDK/base/actions/GetSessionAttributes.h"
#include "SDK/base/actions/GetSessions.h"
#include "SDK/base/core/KeloErrors.h"
#include "SDK/base/streams/StreamAllocation.h"
#include "SDK/base/actions/UpdateSession.h"

#include "testing/Eventually.h"
#include "testing/LogCollector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

// The session query actions and the common-data update against the
// session-manager stand-in on loopback: what they send, the refusals that
// hold them until the manager resumes, their answers and the answers they
// do not expect.
namespace {

using kelo::BaseSession;
using kelo::IAction;
using kelo::InterfaceSmartPtr;
using kelo_test::DeliveryFixture;
using kelo_test::lastExceptionOf;
using testing_util::eventually;
using testing_util::LogCollector;

bool sessionQueryActionsTestSignalled(IAction* action) {
    try {
        action->getWaitHandle()->wait(0);
        return true;
    } catch (...) {
        return false;
    }
}

bool sessionQueryActionsTestReaches(IAction* action, int32_t state) {
    return eventually([&] { return action->getState() == state; }, 60000);
}

std::string hex(uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", code);
    return text;
}

corvCDRMarshal::Owned<ACE_CString> text(const std::string& value) {
    return corvCDRMarshal::Owned<ACE_CString>(new ACE_CString(value.c_str()));
}

corvCDRMarshal::Owned<IVorErrorInfo> error(uint32_t code) {
    return corvCDRMarshal::Owned<IVorErrorInfo>(
        new VorErrorInfo(static_cast<int32_t>(code), "test", "", "refused", {}));
}

class SessionQueryActionsTest : public DeliveryFixture {
protected:
    // Submits the action to the connection as its creator does, keeping it
    // in the connection's table until the test cancels it.
    InterfaceSmartPtr<IAction> submitted(IAction* made) {
        InterfaceSmartPtr<IAction> action(made);
        made->Release();
        InterfaceSmartPtr<kelo::IWaitHandle> waitHandle;
        *&waitHandle = connection_->submit(action.get(), true);
        return action;
    }

    // A session whose common data can be updated.
    BaseSession* updatableSession() {
        InterfaceSmartPtr<kelo::IOutputStream> common;
        EXPECT_EQ(0, kelo::ikeloAllocateOutputStream(&common));
        const int32_t value = 5;
        EXPECT_EQ(0, common->write(&value, 1, 0));
        BaseSession* session = nullptr;
        EXPECT_EQ(0, create(0, nullptr, &session, "s1", nullptr, common.get()));
        return session;
    }
};

// A refusal with message id 31012 under any component and severity bits
// holds GetSessions without waking its waiter; the connection's resume
// sends it once more, and an answer without sessions gives an empty list.
// Any other refusal fails it with the manager's code.
TEST_F(SessionQueryActionsTest, GetSessionsRefusals) {
    struct Case {
        uint32_t code;
        bool holds;
    };
    const Case cases[] = {{0x89007924u, true}, {0xCA007924u, true}, {0x8800ABD0u, false}, {0x89007925u, false}};
    size_t asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.code));
        steer("refuse-getSessions " + hex(c.code));
        kelo::GetSessions* made = new kelo::GetSessions(connection_, connection_->getPhysicalConnection());
        InterfaceSmartPtr<IAction> action = submitted(made);
        ++asked;
        EXPECT_EQ(asked, managerLinesAtLeast("getSessions - on ", asked).size());
        if (!c.holds) {
            ASSERT_TRUE(sessionQueryActionsTestReaches(action.get(), kelo::ACTION_FAILED));
            EXPECT_EQ(static_cast<int32_t>(c.code), lastExceptionOf(action.get()).code);
            EXPECT_TRUE(sessionQueryActionsTestSignalled(action.get()));
            EXPECT_EQ(nullptr, made->getSessions());
            connection_->cancel(action.get());
            continue;
        }
        ASSERT_TRUE(sessionQueryActionsTestReaches(action.get(), kelo::ACTION_SUSPENDED));
        EXPECT_FALSE(sessionQueryActionsTestSignalled(action.get()));
        steer("answer-getSessions");
        connection_->suspend();
        EXPECT_EQ(asked, managerLines("getSessions - on ").size()) << "a suspension sends nothing";
        connection_->resume();
        ++asked;
        EXPECT_EQ(asked, managerLinesAtLeast("getSessions - on ", asked).size());
        ASSERT_TRUE(sessionQueryActionsTestReaches(action.get(), kelo::ACTION_SUCCEEDED));
        EXPECT_TRUE(sessionQueryActionsTestSignalled(action.get()));
        ASSERT_NE(nullptr, made->getSessions());
        EXPECT_TRUE(made->getSessions()->ids.empty());
        connection_->cancel(action.get());
    }
}

// Created while the connection is suspended, GetSessions sends nothing until
// the connection resumes; the answer lists the session with its instance.
// A resume of an action that is not suspended only clears its flag.
TEST_F(SessionQueryActionsTest, GetSessionsOfASuspendedConnection) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    connection_->suspend();
    kelo::GetSessions* made = new kelo::GetSessions(connection_, connection_->getPhysicalConnection());
    InterfaceSmartPtr<IAction> action = submitted(made);
    EXPECT_EQ(kelo::ACTION_SUSPENDED, action->getState());
    EXPECT_TRUE(managerLines("getSessions - on ").empty());
    connection_->resume();
    EXPECT_EQ(1u, managerLinesAtLeast("getSessions - on ", 1).size());
    ASSERT_TRUE(sessionQueryActionsTestReaches(action.get(), kelo::ACTION_SUCCEEDED));
    std::vector<uint32_t> ids;
    std::vector<std::string> names;
    made->getSessions(ids, names);
    EXPECT_EQ(std::vector<uint32_t>{session->getSessionId()}, ids);
    EXPECT_EQ(std::vector<std::string>{session->getRemoteSessionName()}, names);
    made->suspend();
    made->resume();
    EXPECT_FALSE(made->getIsSuspended());
    EXPECT_EQ(kelo::ACTION_SUCCEEDED, action->getState());
    EXPECT_EQ(1u, managerLines("getSessions - on ").size());
    connection_->cancel(action.get());
}

// Opening a session by id attaches with exactly one attribute, the
// connection's user, and logs the instance the manager names.
TEST_F(SessionQueryActionsTest, AttachSendsOnlyTheSubmissionUser) {
    LogCollector debug("api.base.actions.AttachSession", log4cxx::Level::getDebug());
    BaseSession* session = nullptr;
    ASSERT_EQ(0, open("5", 0, &session));
    const std::vector<std::string> lines = managerLinesAtLeast("attachSession ", 1);
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find(" 5 attrs=submissionUser=alice on ")) << lines[0];
    EXPECT_TRUE(debug.contains("DEBUG", "remoteInstanceID(" + session->getRemoteSessionName() + ") sessionId(5)"));
}

// AttachSession's answers given directly: 31012 holds it; a suspended
// connection's resume sends it again; an answer under another context is
// reported and handled all the same; any other refusal fails it.
TEST_F(SessionQueryActionsTest, AttachAnswers) {
    LogCollector root("api.base", log4cxx::Level::getError());
    kelo::AttachSession* held = new kelo::AttachSession(connection_, 7, connection_->getPhysicalConnection());
    InterfaceSmartPtr<IAction> action = submitted(held);
    const std::string context = action->getContext();
    EXPECT_EQ(1u, managerLinesAtLeast("attachSession " + context + " 7 ", 1).size());
    ASSERT_TRUE(sessionQueryActionsTestReaches(action.get(), kelo::ACTION_SUCCEEDED)) << "the stand-in attaches at once";
    connection_->cancel(action.get());

    kelo::AttachSession* made = new kelo::AttachSession(connection_, 8, connection_->getPhysicalConnection());
    InterfaceSmartPtr<IAction> refused(made);
    made->Release();
    made->attachSessionFailed(text(refused->getContext()), error(0xCA007924u));
    EXPECT_EQ(kelo::ACTION_SUSPENDED, refused->getState());
    made->sessionAttached(text("00000000-0000-0000-0000-000000000000"), ACE_CString("instance-8"));
    EXPECT_TRUE(root.contains("ERROR", "contextID == getContext() [AttachSession::sessionAttached]"));
    EXPECT_EQ(kelo::ACTION_SUCCEEDED, refused->getState());
    EXPECT_EQ("instance-8", made->getRemoteInstaceId());

    kelo::AttachSession* failing = new kelo::AttachSession(connection_, 9, connection_->getPhysicalConnection());
    InterfaceSmartPtr<IAction> failed(failing);
    failing->Release();
    failing->attachSessionFailed(text(failed->getContext()), error(0x8800ABCEu));
    EXPECT_EQ(kelo::ACTION_FAILED, failed->getState());
    EXPECT_EQ(static_cast<int32_t>(0x8800ABCEu), lastExceptionOf(failed.get()).code);
    EXPECT_EQ("", failing->getRemoteInstaceId());
}

// "recoverable" counts only with exactly "true", and the last entry of that
// name decides.
TEST_F(SessionQueryActionsTest, RecoverableFromTheAttributes) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> attributes;
        bool recoverable;
    };
    const Case cases[] = {
        {{}, false},
        {{{"other", "true"}}, false},
        {{{"recoverable", "TRUE"}}, false},
        {{{"recoverable", "true"}}, true},
        {{{"recoverable", "true"}, {"recoverable", "false"}}, false},
        {{{"recoverable", "false"}, {"other", "x"}, {"recoverable", "true"}}, true},
    };
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes.size());
        AttributeList list;
        for (const auto& pair : c.attributes) {
            list.names.push_back(ACE_CString(pair.first));
            list.values.push_back(ACE_CString(pair.second));
        }
        kelo::GetSessionAttributes* made = new kelo::GetSessionAttributes(session);
        InterfaceSmartPtr<IAction> action(made);
        made->Release();
        EXPECT_EQ(kelo::GetSessionAttributes::CONTEXT, action->getContext());
        made->returnAttributes(list);
        EXPECT_EQ(kelo::ACTION_SUCCEEDED, action->getState());
        EXPECT_EQ(c.recoverable, made->getIsSessionRecoverable());
    }
}

// Answers an action does not expect fail it with 0x86004E72; some name
// themselves and the action in the text, the others pass no arguments.
TEST_F(SessionQueryActionsTest, UnexpectedAnswers) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    using Answer = std::function<void(IAction*)>;
    auto onConnection = [](IAction* action) { return dynamic_cast<IVorORK2APIConnection::CallCompletionImp*>(action); };
    auto onSession = [](IAction* action) { return dynamic_cast<IVorORK2APISession::CallCompletionImp*>(action); };
    const Answer sessionCreated = [&](IAction* a) {
        AttributeList none;
        onConnection(a)->sessionCreated(text(a->getContext()), 1, ACE_CString("x"), none);
    };
    const Answer attached = [&](IAction* a) { onConnection(a)->sessionAttached(text(a->getContext()), "x"); };
    const Answer listed = [&](IAction* a) {
        onConnection(a)->getSessionsResult(corvCDRMarshal::Owned<SessionArray>(new SessionArray()));
    };
    const Answer closed = [&](IAction* a) { onConnection(a)->closeReturn(); };
    const Answer initFinished = [&](IAction* a) { onSession(a)->initFinished(); };
    const Answer attributes = [&](IAction* a) {
        AttributeList none;
        onSession(a)->returnAttributes(none);
    };
    const Answer updated = [&](IAction* a) {
        onSession(a)->updateResult(text(a->getContext()),
                                   corvCDRMarshal::Owned<SessionUpdateResult>(new SessionUpdateResult()));
    };
    auto getSessions = [&] { return new kelo::GetSessions(connection_, nullptr); };
    auto attach = [&] { return new kelo::AttachSession(connection_, 1, nullptr); };
    auto attributesAction = [&] { return new kelo::GetSessionAttributes(session); };
    auto update = [&] { return new kelo::UpdateSession(session, 99); };
    struct Case {
        const char* what;
        std::function<IAction*()> make;
        Answer answer;
        const char* callback;
        bool named;
    };
    const Case cases[] = {
        {"GetSessions", getSessions, attached, "sessionAttached", true},
        {"GetSessions", getSessions, sessionCreated, "sessionCreated", false},
        {"GetSessions", getSessions, closed, "closeReturn", false},
        {"AttachSession", attach, sessionCreated, "sessionCreated", true},
        {"AttachSession", attach, listed, "getSessionsResult", false},
        {"GetSessionAttributes", attributesAction, initFinished, "initFinished", false},
        {"GetSessionAttributes", attributesAction, updated, "updateResult", false},
        {"UpdateSession", update, initFinished, "initFinished", true},
        {"UpdateSession", update, attributes, "returnAttributes", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.callback);
        IAction* made = c.make();
        InterfaceSmartPtr<IAction> action(made);
        made->Release();
        c.answer(action.get());
        EXPECT_EQ(kelo::ACTION_FAILED, action->getState());
        const kelo_test::ErrorView failure = lastExceptionOf(action.get());
        EXPECT_EQ(kelo::KELO_E_UNEXPECTED_ANSWER, failure.code);
        const std::string named = std::string("The answer ") + c.callback + " is not expected by the action " + c.what;
        EXPECT_EQ(c.named, failure.description.find(named) == 0) << failure.description;
    }
}

// update() run on a thread of its own, as a program calls it.
class PendingUpdate {
public:
    PendingUpdate(BaseSession* session, InterfaceSmartPtr<kelo::IObjectUnknown> data)
        : thread_([this, session, data] {
              result_ = session->update(data.get(), nullptr);
              error_ = kelo_test::takeLastException();
              done_ = true;
          }) {}
    ~PendingUpdate() { thread_.join(); }
    bool done() const { return done_; }
    int32_t result() {
        eventually([&] { return done_.load(); }, 120000);
        return result_;
    }
    kelo_test::ErrorView error() {
        result();
        return error_;
    }

private:
    std::atomic<bool> done_{false};
    int32_t result_ = 0;
    kelo_test::ErrorView error_;
    std::thread thread_;
};

// How often the action's method ran to its end.
size_t finished(const LogCollector& trace, const std::string& method) {
    size_t count = 0;
    for (const std::string& line : trace.messagesAt("ALL"))
        if (line.find(method + "(") == 0 && line.find("[Leaving]") != std::string::npos) ++count;
    return count;
}

// 31023 holds the update with its block; the session's resume sends the
// same block under the same context, and the answer lets the block go.
TEST_F(SessionQueryActionsTest, UpdateHeldByTheManagerKeepsItsBlock) {
    BaseSession* session = updatableSession();
    const std::string sessionId = std::to_string(session->getSessionId());
    LogCollector trace("api.base.actions.UpdateSession");
    steer("refuse-updates CA00792F");
    PendingUpdate update(session, message(11));
    const std::vector<std::string> first = managerLinesAtLeast("update ", 1);
    ASSERT_EQ(1u, first.size());
    ASSERT_TRUE(eventually([&] { return finished(trace, "UpdateSession::updateResult") == 1; }, 60000));
    EXPECT_TRUE(session->findUpdateData(0, nullptr)) << "the block is kept";
    EXPECT_FALSE(update.done());
    steer("answer-updates");
    session->suspend();
    session->resume();
    EXPECT_EQ(0, update.result());
    const std::vector<std::string> both = managerLinesAtLeast("update ", 2);
    ASSERT_EQ(2u, both.size());
    EXPECT_EQ(first[0], both[1]) << "same context, same block";
    EXPECT_FALSE(session->findUpdateData(0, nullptr));
}

// Any other refusal fails the update with the manager's code and lets the block go.
TEST_F(SessionQueryActionsTest, UpdateRefusedFailsAndLetsTheBlockGo) {
    BaseSession* session = updatableSession();
    steer("refuse-updates 8800ABCE");
    EXPECT_EQ(static_cast<int32_t>(0x8800ABCEu), session->update(message(3).get(), nullptr));
    EXPECT_EQ(static_cast<int32_t>(0x8800ABCEu), kelo_test::takeLastException().code);
    EXPECT_FALSE(session->findUpdateData(0, nullptr));
    steer("answer-updates");
    EXPECT_EQ(0, session->update(message(4).get(), nullptr));
    EXPECT_FALSE(session->findUpdateData(1, nullptr));
}

// An update made while the session is suspended sends nothing until the
// session resumes.
TEST_F(SessionQueryActionsTest, UpdateOfASuspendedSessionWaitsForResume) {
    BaseSession* session = updatableSession();
    LogCollector trace("api.base.actions.UpdateSession");
    session->suspend();
    PendingUpdate update(session, message(12));
    ASSERT_TRUE(eventually([&] { return finished(trace, "UpdateSession::execute") == 1; }, 60000));
    EXPECT_TRUE(managerLines("update ").empty());
    EXPECT_TRUE(session->findUpdateData(0, nullptr));
    session->resume();
    EXPECT_EQ(0, update.result());
    EXPECT_EQ(1u, managerLinesAtLeast("update ", 1).size());
}

}  // namespace
