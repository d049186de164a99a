#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/actions/AskTaskResults.h"
#include "SDK/base/core/BaseNamedAttributes.h"
#include "SDK/base/streams/BaseOutputStream.h"
#include "SDK/base/tasks/BaseTaskInputHandle.h"
#include "SDK/base/actions/CloseSession.h"
#include "SDK/base/actions/ConfirmTaskResults.h"
#include "SDK/base/tests/sessions/DeliveryTestSupport.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/base/core/KeloErrors.h"
#include "SDK/base/streams/StreamAllocation.h"
#include "SDK/base/actions/SubmitTask.h"

#include "testing/Eventually.h"
#include "testing/LogCollector.h"
#include "testing/Regex.h"

#include <ace/Message_Block.h>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

// The task actions of a client session against the session-manager
// stand-in on loopback, which prints each call as it arrives: submissions
// with their bytes, suspension and resending, the recoverable session's
// two answers with a result held in between, direct fetches and
// confirmations, and finished actions meeting a lost channel.
namespace {

using kelo::BaseSession;
using kelo::IAction;
using kelo::InterfaceSmartPtr;
using kelo_test::ErrorView;
using kelo_test::lastExceptionOf;
using testing_util::LogCollector;
using testing_util::eventually;

const int32_t NO_TASK_RESOURCES = static_cast<int32_t>(0x89007928);

bool taskActionsTestSignalled(IAction* action) {
    try {
        action->getWaitHandle()->wait(0);
        return true;
    } catch (...) {
        return false;
    }
}

// The octets of a hexadecimal text.
std::string octets(const std::string& hex) {
    std::string text;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return text;
}

bool taskActionsTestReaches(IAction* action, int32_t state) {
    return eventually([&] { return action->getState() == state; }, 60000);
}

class TaskActionsTest : public kelo_test::DeliveryFixture {
protected:
    // One submission as the session makes it, keeping the action for the test.
    struct Submission {
        kelo::SubmitTask* task = nullptr;
        InterfaceSmartPtr<IAction> action;
        InterfaceSmartPtr<kelo::ITaskInputHandle2> handle;
        kelo::BaseTaskInputHandle* input = nullptr;
        InterfaceSmartPtr<kelo::IWaitHandle> waitHandle;
        std::string context;
    };

    // Submits the input's octets with the priority flag and the attributes
    // ("name", "value" pairs). keepHandler true leaves the action in the
    // session's table after it completes, as a waiting submitter does until
    // it cancels it.
    Submission submit(BaseSession* session, const std::string& octets, bool priority,
                      const std::vector<std::pair<std::string, std::string>>& attributes = {},
                      bool keepHandler = false) {
        Submission made;
        InterfaceSmartPtr<kelo::IOutputStream> stream;
        EXPECT_EQ(0, kelo::ikeloAllocateOutputStream(&stream));
        ACE_Message_Block* body = dynamic_cast<kelo::BaseOutputStream*>(stream.get())->getMessageBlock();
        body->size(octets.size());
        body->copy(octets.data(), octets.size());
        EXPECT_EQ(0, kelo::CreateInstance<kelo::BaseTaskInputHandle>(kelo::IID_ITaskInputHandle2,
                                                                      reinterpret_cast<void**>(&made.handle)));
        made.input = dynamic_cast<kelo::BaseTaskInputHandle*>(made.handle.get());
        made.input->initialize(stream.get());
        made.input->setIsPriorityTask(priority);
        InterfaceSmartPtr<kelo::INamedAttributes> named;
        if (!attributes.empty()) {
            EXPECT_EQ(0, kelo::CreateInstance<kelo::BaseNamedAttributes>(kelo::IID_INamedAttributes,
                                                                          reinterpret_cast<void**>(&named)));
            for (const auto& pair : attributes)
                EXPECT_EQ(0, named->setStringAttribute(pair.first.c_str(), pair.second.c_str()));
        }
        made.task = new kelo::SubmitTask(session, made.input, named.get());
        *&made.action = made.task;
        made.input->setAssociatedAction(made.action.get());
        made.context = made.action->getContext();
        *&made.waitHandle = session->submit(made.action.get(), keepHandler);
        return made;
    }

    // The stand-in's submitTask lines of the context.
    std::vector<std::string> submitted(const std::string& context) {
        return managerLines("submitTask " + context + " ");
    }

    // Runs an action of the session as a waiting submitter does, without
    // cancelling it: it stays in the session's table.
    InterfaceSmartPtr<IAction> runKept(BaseSession* session, IAction* made) {
        InterfaceSmartPtr<IAction> action(made);
        made->Release();
        InterfaceSmartPtr<kelo::IWaitHandle> waitHandle;
        *&waitHandle = session->submit(action.get(), true);
        waitHandle->wait(60);
        return action;
    }

    InterfaceSmartPtr<IAction> ask(BaseSession* session, kelo::AskTaskResults** made, uint32_t count) {
        *made = new kelo::AskTaskResults(session, count);
        return runKept(session, *made);
    }
};

// The body of submitTask after the byte-order octet and the context: the
// input's length and octets, then the attribute pairs, "priorityTask" first;
// the caller's attributes follow in name order.
TEST_F(TaskActionsTest, SubmissionOnTheWire) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    Submission plain = submit(session, "xy", false);
    const std::string body = manager_->awaitLine("submitTask-body ").substr(16);
    ASSERT_GE(body.size(), 96u) << body;
    EXPECT_EQ("25000000", body.substr(8, 8)) << "the context's length with its NUL";
    EXPECT_EQ(plain.context, octets(body.substr(16, 72)));
    EXPECT_TRUE(testing_util::regexMatch(body.substr(96), testing_util::Regex("02000000787901000d0000007072696f726974795461736b00"
                                                             "[0-9a-f]{6}0600000066616c736500")))
        << body.substr(96);
    EXPECT_EQ(1u, managerLinesAtLeast("submitTask " + plain.context + " attrs=priorityTask=false bytes=2 ", 1).size());

    Submission tagged = submit(session, "xy", true, {{"taskTag", "t1"}});
    EXPECT_EQ(1u,
              managerLinesAtLeast("submitTask " + tagged.context + " attrs=priorityTask=true;taskTag=t1 bytes=2 ", 1)
                  .size());
    // The next task on this thread carries only its own attributes.
    Submission plainAgain = submit(session, "xy", false);
    EXPECT_EQ(1u, managerLinesAtLeast("submitTask " + plainAgain.context + " attrs=priorityTask=false bytes=2 ", 1).size());
}

// taskSubmitted completes the submission: the handle gets the task id, the
// waiter wakes, and the handle has let the input go.
TEST_F(TaskActionsTest, TaskSubmittedCompletesTheSubmission) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    Submission made = submit(session, "xy", false);
    ASSERT_EQ(1u, managerLinesAtLeast("submitTask " + made.context, 1).size());
    EXPECT_FALSE(taskActionsTestSignalled(made.action.get()));
    manager_->tell("taskSubmitted " + made.context + " 42");
    ASSERT_TRUE(taskActionsTestReaches(made.action.get(), kelo::ACTION_SUCCEEDED));
    EXPECT_TRUE(taskActionsTestSignalled(made.action.get()));
    EXPECT_EQ(42, made.input->getTaskId());
    EXPECT_EQ(nullptr, made.input->getInput());
    EXPECT_EQ(1u, made.task->getDispatchAttempts());
}

// A send holds the session's object lock from start to end; the answers
// that arrive meanwhile are routed all the same: a submission is completed
// and a pushed result queued while another thread holds that lock.
TEST_F(TaskActionsTest, AnswersAreRoutedWhileASendHoldsTheSessionLock) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    Submission made = submit(session, "xy", false);
    ASSERT_EQ(1u, managerLinesAtLeast("submitTask " + made.context, 1).size());
    bool submitted = false, queued = false;
    std::thread sender([&] {
        std::lock_guard<kelo::ObjectMutex> sending(session->objectLock());
        manager_->tell("taskSubmitted " + made.context + " 42");
        submitted = taskActionsTestReaches(made.action.get(), kelo::ACTION_SUCCEEDED);
        push(session, 43);
        queued = eventually([&] { return session->queuedTaskIds() == std::vector<uint32_t>{43}; }, 60000);
    });
    sender.join();
    EXPECT_TRUE(submitted);
    EXPECT_EQ(42, made.input->getTaskId());
    EXPECT_TRUE(queued);
}

// On a recoverable session taskSubmitted only accepts the task (id still
// 0); results pushed before taskPersisted are held, the second replacing
// the first, and reach the program once taskPersisted completes it.
TEST_F(TaskActionsTest, RecoverableSessionHoldsAnEarlyResultUntilPersisted) {
    steer("session-attributes recoverable=true");
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    Submission made = submit(session, "xy", false);
    ASSERT_EQ(1u, managerLinesAtLeast("submitTask " + made.context, 1).size());
    LogCollector debug("api.base.actions.SubmitTask", log4cxx::Level::getDebug());
    manager_->tell("taskSubmitted " + made.context + " 42");
    ASSERT_TRUE(taskActionsTestReaches(made.action.get(), kelo::ACTION_ACCEPTED));
    EXPECT_EQ(0, made.input->getTaskId());
    EXPECT_FALSE(taskActionsTestSignalled(made.action.get()));

    LogCollector sessionLog("api.base.BaseSession", log4cxx::Level::getDebug());
    push(session, 42);
    EXPECT_TRUE(sessionLog.waitFor("DEBUG", "task delivered but will hold it for now : -[42]", nullptr, 60000));
    // The session takes a task's result once; a second one reaches the action directly. The
    // session logs the first before it hands it on, so the two may reach the action in either
    // order: whichever comes last replaces the other.
    TaskOutput* second = new TaskOutput();
    second->taskId = 42;
    second->output = new ACE_Message_Block(size_t(0));
    made.task->taskResult(corvCDRMarshal::Owned<TaskOutput>(second));
    EXPECT_TRUE(debug.waitFor("DEBUG", "freeing existing result : 42", nullptr, 60000));
    EXPECT_TRUE(session->queuedTaskIds().empty()) << "nothing before the task is kept";

    manager_->tell("taskPersisted " + made.context + " 42");
    ASSERT_TRUE(taskActionsTestReaches(made.action.get(), kelo::ACTION_SUCCEEDED));
    EXPECT_EQ(42, made.input->getTaskId());
    EXPECT_EQ((std::vector<uint32_t>{42}), session->queuedTaskIds()) << "the held result, once";
}

// The session manager's refusals: message id 31016 (no task resources),
// under any component and severity bits, holds the task until the session
// is resumed, which sends it again under the same context; any other
// refusal fails it with the manager's code and still lets the input go.
TEST_F(TaskActionsTest, RefusedSubmissions) {
    struct Case {
        uint32_t code;
        bool suspends;
    };
    const Case cases[] = {{0x89007928u, true}, {0xCA007928u, true}, {0x8800ABCEu, false}, {0x89007929u, false}};
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    const std::string sessionId = std::to_string(session->getSessionId());
    for (const Case& c : cases) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08x", c.code);
        SCOPED_TRACE(hex);
        LogCollector debug("api.base.actions.SubmitTask", log4cxx::Level::getDebug());
        Submission made = submit(session, "xy", false);
        ASSERT_EQ(1u, managerLinesAtLeast("submitTask " + made.context, 1).size());
        manager_->tell("submitTaskFailed " + made.context + " " + hex);
        if (!c.suspends) {
            ASSERT_TRUE(taskActionsTestReaches(made.action.get(), kelo::ACTION_FAILED));
            EXPECT_EQ(static_cast<int32_t>(c.code), lastExceptionOf(made.action.get()).code);
            EXPECT_TRUE(taskActionsTestSignalled(made.action.get()));
            EXPECT_EQ(nullptr, made.input->getInput());
            continue;
        }
        ASSERT_TRUE(taskActionsTestReaches(made.action.get(), kelo::ACTION_SUSPENDED));
        EXPECT_FALSE(taskActionsTestSignalled(made.action.get()));
        EXPECT_NE(nullptr, made.input->getInput());
        steer("suspend " + sessionId);
        steer("resume " + sessionId);
        EXPECT_EQ(2u, managerLinesAtLeast("submitTask " + made.context, 2).size());
        EXPECT_TRUE(debug.waitFor("DEBUG", "task dispatch attempted 2 time(s)"));
        manager_->tell("taskSubmitted " + made.context + " 7");
        ASSERT_TRUE(taskActionsTestReaches(made.action.get(), kelo::ACTION_SUCCEEDED));
    }
}

// A task sent while the session is suspended is held back from the start
// and sent once on the resumption; a resumption of a sent task only clears
// the flag.
TEST_F(TaskActionsTest, SuspendedSessionHoldsNewTasks) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    const std::string sessionId = std::to_string(session->getSessionId());
    Submission sent = submit(session, "ab", false);
    ASSERT_EQ(1u, managerLinesAtLeast("submitTask " + sent.context, 1).size());
    ASSERT_TRUE(taskActionsTestReaches(sent.action.get(), kelo::ACTION_SENT));

    steer("suspend " + sessionId);
    ASSERT_TRUE(eventually([&] { return session->getIsSuspended(); }));
    Submission held = submit(session, "xy", false);
    EXPECT_EQ(kelo::ACTION_SUSPENDED, held.action->getState());
    EXPECT_EQ(0u, held.task->getDispatchAttempts());

    steer("resume " + sessionId);
    EXPECT_EQ(1u, managerLinesAtLeast("submitTask " + held.context, 1).size());
    EXPECT_TRUE(eventually([&] { return held.task->getDispatchAttempts() == 1; }));
    EXPECT_FALSE(sent.task->getIsSuspended());
    EXPECT_EQ(1u, submitted(sent.context).size()) << "a sent task is not sent again";
    EXPECT_EQ(1u, sent.task->getDispatchAttempts());
}

// A direct fetch of three results completes on the third, its handles in
// arrival order; with none ready the answer is an empty list.
TEST_F(TaskActionsTest, DirectFetch) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0x205, nullptr, &session));
    const std::string sessionId = std::to_string(session->getSessionId());
    steer("ready " + sessionId + " 9 7 8");
    kelo::AskTaskResults* made = nullptr;
    LogCollector debug("api.base.actions.AskTaskResults", log4cxx::Level::getDebug());
    InterfaceSmartPtr<IAction> three = ask(session, &made, 3);
    EXPECT_EQ(kelo::ACTION_SUCCEEDED, three->getState());
    EXPECT_EQ((std::vector<uint32_t>{9, 7, 8}), made->getListTaskIds());
    EXPECT_EQ(3u, made->getListOfUnknowns().size());
    EXPECT_TRUE(debug.waitFor("DEBUG", "(DIRECT_FETCH)#task handed over to client : 3"));
    session->cancel(three.get());

    InterfaceSmartPtr<IAction> none = ask(session, &made, 3);
    EXPECT_EQ(kelo::ACTION_SUCCEEDED, none->getState());
    EXPECT_TRUE(made->getListOfUnknowns().empty());
    session->cancel(none.get());
}

// A lost channel after one of three results drops it and rolls its receipt
// back; the reconnection asks again for three.
TEST_F(TaskActionsTest, LostChannelInTheMiddleOfAFetch) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0x205, nullptr, &session));
    const std::string sessionId = std::to_string(session->getSessionId());
    steer("hold-asks");
    InterfaceSmartPtr<IAction> action;
    kelo::AskTaskResults* made = new kelo::AskTaskResults(session, 3);
    *&action = made;
    InterfaceSmartPtr<kelo::IWaitHandle> waitHandle;
    *&waitHandle = session->submit(action.get(), true);
    const std::string context = action->getContext();
    ASSERT_EQ(1u, managerLinesAtLeast("askTaskResults " + context + " 3 ", 1).size());

    // The first of three results arrives through the session.
    const int32_t before = session->__counters_getTasksReceived();
    TaskOutput* first = new TaskOutput();
    first->taskId = 5;
    first->output = new ACE_Message_Block(size_t(0));
    session->returnTaskResult(corvCDRMarshal::Owned<ACE_CString>(new ACE_CString(context.c_str())), 3, 1,
                              corvCDRMarshal::Owned<TaskOutput>(first));
    ASSERT_EQ(1u, made->getListOfUnknowns().size());
    EXPECT_EQ(before + 1, session->__counters_getTasksReceived());
    ASSERT_TRUE(taskActionsTestReaches(action.get(), kelo::ACTION_SENT));

    action->disconnectSensed();
    EXPECT_EQ(kelo::ACTION_DISCONNECTED, action->getState());
    EXPECT_TRUE(made->getListOfUnknowns().empty());
    EXPECT_EQ(before, session->__counters_getTasksReceived()) << "its receipt rolled back";

    steer("answer-asks");
    steer("ready " + sessionId + " 5 6 7");
    dynamic_cast<kelo::IReconnectSync*>(action.get())->reconnectSuccessful(nullptr, nullptr);
    EXPECT_EQ(2u, managerLinesAtLeast("askTaskResults " + context + " 3 ", 2).size());
    ASSERT_TRUE(taskActionsTestReaches(action.get(), kelo::ACTION_SUCCEEDED));
    EXPECT_EQ((std::vector<uint32_t>{5, 6, 7}), made->getListTaskIds()) << "the first result taken again";
    session->cancel(action.get());
}

// A confirmation completes on its send, without an answer; an empty one
// completes at once and sends nothing.
TEST_F(TaskActionsTest, Confirmations) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    InterfaceSmartPtr<IAction> empty =
        runKept(session, new kelo::ConfirmTaskResults(session->getProxy(), session->getPhysicalConnection(), {}));
    EXPECT_EQ(kelo::ACTION_SUCCEEDED, empty->getState());
    session->cancel(empty.get());
    InterfaceSmartPtr<IAction> listed = runKept(
        session, new kelo::ConfirmTaskResults(session->getProxy(), session->getPhysicalConnection(), {5, 6}));
    EXPECT_EQ(kelo::ACTION_SUCCEEDED, listed->getState());
    session->cancel(listed.get());
    EXPECT_EQ((std::vector<std::string>{"5,6"}), awaitConfirmations(session, 1)) << "the empty one sent nothing";
    // Sent again, as after a reconnection, it carries the same ids and keeps them.
    auto* again = new kelo::ConfirmTaskResults(session->getProxy(), session->getPhysicalConnection(), {7, 9});
    InterfaceSmartPtr<IAction> twice = runKept(session, again);
    again->execute();
    EXPECT_EQ((std::vector<uint32_t>{7, 9}), again->getTaskIds());
    session->cancel(twice.get());
    EXPECT_EQ((std::vector<std::string>{"5,6", "7,9", "7,9"}), awaitConfirmations(session, 3));
}

// Answers an action does not expect fail it with 0x86004E72; taskSubmitted
// names itself and the fetch; a confirmation only traces taskPersisted.
TEST_F(TaskActionsTest, UnexpectedAnswers) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0x205, nullptr, &session));
    InterfaceSmartPtr<IAction> action;
    kelo::AskTaskResults* fetch = new kelo::AskTaskResults(session, 1);
    *&action = fetch;
    fetch->taskSubmitted(corvCDRMarshal::Owned<ACE_CString>(new ACE_CString(action->getContext().c_str())), 1);
    EXPECT_EQ(kelo::ACTION_FAILED, action->getState());
    const ErrorView failure = lastExceptionOf(action.get());
    EXPECT_EQ(kelo::KELO_E_UNEXPECTED_ANSWER, failure.code);
    EXPECT_EQ("The answer taskSubmitted is not expected by the action AskTaskResults: this feature is not implemented "
              "in this action",
              failure.description);

    InterfaceSmartPtr<IAction> confirmation;
    kelo::ConfirmTaskResults* confirm = new kelo::ConfirmTaskResults(nullptr, nullptr, {1});
    *&confirmation = confirm;
    confirm->taskPersisted(nullptr, 1);
    EXPECT_EQ(kelo::ACTION_CREATED, confirmation->getState());
    confirm->closeReturn();
    EXPECT_EQ(kelo::ACTION_FAILED, confirmation->getState());
    EXPECT_EQ(kelo::KELO_E_UNEXPECTED_ANSWER, lastExceptionOf(confirmation.get()).code);
}

// Finished actions still in the session's table (their submitters have
// not cancelled them yet) when the channel breaks and the session
// reconnects: nothing is sent again and the fetched handles stay.
class FinishedActionsTest : public TaskActionsTest {
protected:
    FinishedActionsTest() {
        configuration_.reset();
        configuration_.reset(new kelo_test::ApiConfiguration({{"APIDEBUG_BYPASS_RUD", "true"},
                                                              {"LUM_HOST", "127.0.0.1"},
                                                              {"LUM_PORT", std::to_string(director_->port())},
                                                              {"KELO_RECONNECTION_RETRY_LIMIT", "10"},
                                                              {"KELO_RECONNECTION_RETRY_INTERVAL", "1"}}));
    }
};

TEST_F(FinishedActionsTest, AreNotSentAgainAfterAReconnection) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0x205, nullptr, &session));
    const std::string sessionId = std::to_string(session->getSessionId());

    Submission submission = submit(session, "xy", false, {}, true);
    ASSERT_EQ(1u, managerLinesAtLeast("submitTask " + submission.context, 1).size());
    manager_->tell("taskSubmitted " + submission.context + " 42");
    ASSERT_TRUE(taskActionsTestReaches(submission.action.get(), kelo::ACTION_SUCCEEDED));

    steer("ready " + sessionId + " 1 2 3");
    kelo::AskTaskResults* fetch = nullptr;
    InterfaceSmartPtr<IAction> fetched = ask(session, &fetch, 3);
    ASSERT_EQ(kelo::ACTION_SUCCEEDED, fetched->getState());
    InterfaceSmartPtr<IAction> closed = runKept(
        session, new kelo::CloseSession(session->getProxy(), session->getPhysicalConnection(), 1));
    ASSERT_EQ(kelo::ACTION_SUCCEEDED, closed->getState());

    const int port = manager_->port();
    manager_->stop();
    ASSERT_TRUE(eventually([&] { return !session->getIsConnected(); }, 60000));
    manager_.reset(new kelo_test::StandIn("manager", "", port, {{"STANDIN_SESSIONS", sessionId}}));
    ASSERT_TRUE(eventually([&] { return !session->getIsReconnecting() && session->getIsConnected(); }, 60000));
    ASSERT_EQ(1u, managerLinesAtLeast("session-init ", 1).size());

    for (IAction* action : {submission.action.get(), fetched.get(), closed.get()})
        EXPECT_EQ(kelo::ACTION_SUCCEEDED, action->getState()) << action->getName();
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), fetch->getListTaskIds());
    EXPECT_EQ(3u, fetch->getListOfUnknowns().size());
    // A marker request after the reconnection: whatever was resent came before it.
    InterfaceSmartPtr<IAction> marker = runKept(
        session, new kelo::ConfirmTaskResults(session->getProxy(), session->getPhysicalConnection(), {99}));
    ASSERT_EQ(1u, managerLinesAtLeast("confirmTaskResults 99 ", 1).size());
    EXPECT_TRUE(managerLines("submitTask ").empty());
    EXPECT_TRUE(managerLines("askTaskResults ").empty());
    EXPECT_TRUE(managerLines("session-close ").empty());
    for (IAction* action : {submission.action.get(), fetched.get(), closed.get(), marker.get()})
        session->cancel(action);
}

}  // namespace
