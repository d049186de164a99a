// The task object: its two constructors, the state rules, the state names
// and the run-host list.
#include "servers/ork/tests/TaskDoubles.h"

#include "testing/ErrorExpectations.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace tasktest;

// Drives real task objects against a fake session: a task is submitted or rebuilt from a journal
// id, moved through states, given input and output, then read back through its getters, its info
// record and TaskTestAccess, which reaches what the tests can't read otherwise. Refused state
// changes are caught with raisedBy, while a failed input read returns a code and leaves its
// arguments in lastError. The fixture is built anew for each test, so no task or session state
// passes from one test to the next.
class TaskTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so the tests share the one instance set up here.
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }

    // A task of the session that reached the state the legal way.
    Ref<Task> taskIn(TaskState state) {
        // The new task is already Pending, so asking for TaskPending needs no further change.
        Ref<Task> task = submitTask(session.get(), 1, "in");
        if (state == TaskCanceled) {
            // Canceled can be reached straight from Pending, so this task never ran.
            task->setState(TaskCanceled);
        } else if (state != TaskPending) {
            // Done and Error are refused from Pending, so the task has to pass through Running
            // first. When Running itself is wanted the second change must be skipped, as Running
            // to Running is refused too.
            task->setState(TaskRunning);
            if (state != TaskRunning) task->setState(state);
        }
        return task;
    }

    // The 5 is the session id that tests read back, as 5u from getSessionId and as "5" in the
    // error arguments.
    Ref<FakeSession> session{new FakeSession(5, false)};
};

TEST_F(TaskTest, ASubmittedTaskTakesTheInputAndTheFirstTagOver) {
    testing_util::LogCollector trace("ork.orkcore.Task");
    TaskSubmission submission;
    submission.input = blockOf("0123456789");
    // The constructor sets submission.input to null, so the pointer is kept here for the
    // comparison of data blocks further down.
    ACE_Message_Block* input = submission.input;
    // Names and values pair up by index. With taskTag present twice, "first" shows that the
    // earlier pair wins; taking the last would give "second".
    submission.attributes.names = {"other", "taskTag", "taskTag"};
    submission.attributes.values = {"x", "first", "second"};
    Ref<Task> task(new Task(&submission, session.get(), 2, 1));

    EXPECT_EQ(nullptr, submission.input) << "the message is the task's now";
    EXPECT_STREQ("first", task->getTaskTag().c_str());
    EXPECT_EQ(5u, task->getSessionId());
    EXPECT_EQ(session.get(), task->getSession().get());
    EXPECT_EQ(2, TaskTestAccess::pagingMode(*task));
    // Constructing a task directly gives it no id, unlike submitTask, where the caller passes one.
    EXPECT_EQ(0u, task->getId());
    EXPECT_EQ(TaskPending, task->getState());
    // -1 stands for no stored page. The info record uses -1 in the same way for a missing output
    // size and a missing process id.
    EXPECT_EQ(-1, task->getInputPageId());
    EXPECT_EQ(-1, task->getOutputPageId());
    EXPECT_FALSE(task->isJournaled());
    EXPECT_FALSE(task->hasStarted());
    EXPECT_EQ(ACE_Time_Value::zero, task->getStartTime());
    EXPECT_NE(ACE_Time_Value::zero, task->getSubmitTime());
    TaskInfoList records;
    task->getTaskInfo(nullptr, records);
    ASSERT_EQ(1u, records.size());
    // Ten is the byte count of "0123456789".
    EXPECT_EQ(10, records[0].inputMsgSize);
    EXPECT_EQ(-1, records[0].outputMsgSize);
    EXPECT_EQ(-1, records[0].siPid);

    ACE_Message_Block* handedOut = nullptr;
    ASSERT_EQ(0, task->getInput(handedOut));
    EXPECT_EQ(input->data_block(), handedOut->data_block()) << "a duplicate shares the bytes";
    EXPECT_EQ("0123456789", takeBytes(handedOut));

    // The whole list is compared, so one more message at this level from any call above would fail
    // the test.
    EXPECT_EQ((std::vector<std::string>{"Task::Task Entered ...", "Task::Task Finished ...."}),
              trace.messagesAt("ALL"));
}

// The clean-up's one read gives what isPaged and isJournaled give.
TEST_F(TaskTest, TheStoredCopiesAreThePagesAndTheJournalRecord) {
    // An id of -1 means not stored. One page is enough to count as paged, whichever side it is on:
    // input 3 with output -1 gives true, and so does the reverse.
    struct Case {
        int64_t journalId, inputPage, outputPage;
        bool paged, journaled;
    };
    const Case cases[] = {
        {-1, -1, -1, false, false}, {-1, 3, -1, true, false}, {-1, -1, 4, true, false},
        {7, -1, -1, false, true},   {7, 3, 4, true, true},
    };
    for (const Case& c : cases) {
        Ref<Task> task(new Task(c.journalId, 1));
        TaskTestAccess::setPageIds(*task, c.inputPage, c.outputPage);
        // Both flags start as the opposite of what is expected, so a call that left one unwritten
        // would fail.
        bool paged = !c.paged, journaled = !c.journaled;
        task->getStoredCopies(paged, journaled);
        EXPECT_EQ(c.paged, paged) << c.inputPage << " " << c.outputPage;
        EXPECT_EQ(c.journaled, journaled) << c.journalId;
        EXPECT_EQ(task->isPaged(), paged);
        EXPECT_EQ(task->isJournaled(), journaled);
    }
}

TEST_F(TaskTest, ASubmissionWithoutATagGivesAnEmptyTag) {
    // The tag name is matched with its case: "TaskTag" is not "taskTag", so the attribute is
    // passed over.
    EXPECT_STREQ("", submitTask(session.get(), 1, "in", 0, {{"TaskTag", "case matters"}})->getTaskTag().c_str());
}

TEST_F(TaskTest, ATaskRebuiltFromTheJournalKnowsOnlyItsRecord) {
    Ref<Task> task(new Task(int64_t(4242), 1));
    EXPECT_TRUE(task->isJournaled());
    EXPECT_EQ(0u, task->getSessionId());
    EXPECT_FALSE(task->getSession());
    EXPECT_EQ(TaskPending, task->getState());
    EXPECT_EQ(0, TaskTestAccess::pagingMode(*task));
    EXPECT_FALSE(TaskTestAccess::inputInMemory(*task));
    TaskInfoList records;
    task->getTaskInfo(nullptr, records);
    EXPECT_EQ(-1, records[0].inputMsgSize);
    // Nothing in memory and nothing stored: there is no input to have.
    ACE_Message_Block* input = nullptr;
    // The error arguments are the task id and then the session id. Both are 0 here, because the
    // rebuilt task has neither.
    EXPECT_EQ(code(0xc9007d2b), task->getInput(input));
    EXPECT_EQ((std::vector<std::string>{"0", "0"}), lastError().arguments);
    EXPECT_EQ(nullptr, task->getOutput());

    // What journal recovery sees of it.
    Ref<ITaskRecoveryView> view(task.get());
    EXPECT_EQ(0u, view->getSessionId());
    // All bits set is -1 read as unsigned, the same mark for nothing stored that the page ids use.
    EXPECT_EQ(~uint64_t(0), view->getInputHandle());
    EXPECT_EQ(~uint64_t(0), view->getOutputHandle());
}

// Exactly four changes are refused: from Pending to Pending, Done or Error,
// and from Running to Running.
TEST_F(TaskTest, EveryStateChangeFollowsTheRules) {
    // Five states give 25 pairs. Four are refused and the other 21 must succeed, among them Done
    // to Done and Canceled back to Pending.
    const TaskState states[] = {TaskPending, TaskRunning, TaskDone, TaskError, TaskCanceled};
    for (TaskState from : states)
        for (TaskState to : states) {
            SCOPED_TRACE(std::string(taskStateToString(from)) + " to " + taskStateToString(to));
            const bool refused = (from == TaskPending && to != TaskRunning && to != TaskCanceled) ||
                                 (from == TaskRunning && to == TaskRunning);
            // Each pair gets a fresh task, so an earlier change can't influence a later one.
            Ref<Task> task = taskIn(from);
            RaisedError raised = raisedBy([&] { task->setState(to); });
            if (refused) {
                EXPECT_EQ(code(0x89007d0e), raised.code);
                EXPECT_EQ((std::vector<std::string>{taskStateToString(from), taskStateToString(to)}), raised.arguments);
                // A refused change must leave the old state in place as well as raise the error.
                EXPECT_EQ(from, task->getState());
            } else {
                EXPECT_EQ(0, raised.code);
                EXPECT_EQ(to, task->getState());
            }
        }
}

TEST_F(TaskTest, ARerunResetMakesADoneTaskPendingAndKeepsItStarted) {
    Ref<Task> task = taskIn(TaskRunning);
    // Times and process id get non-empty values first, so that the reset has something to clear.
    task->setStartTime(ACE_Time_Value(100));
    task->setEndTime(ACE_Time_Value(200));
    task->setSiPid(77);
    task->setState(TaskDone);
    task->resetForRerun();
    EXPECT_EQ(TaskPending, task->getState());
    // Having started is remembered apart from the start time: the time goes back to zero while
    // this stays true.
    EXPECT_TRUE(task->hasStarted());
    EXPECT_EQ(ACE_Time_Value::zero, task->getStartTime());
    EXPECT_EQ(ACE_Time_Value::zero, task->getEndTime());
    TaskInfoList records;
    task->getTaskInfo(nullptr, records);
    EXPECT_EQ(-1, records[0].siPid);
}

TEST_F(TaskTest, StateNamesAndTexts) {
    // Letter case is ignored but the text must otherwise match exactly. Anything unknown becomes
    // Canceled, including the empty text and "Done " with its trailing space, so a caller can't
    // tell unknown text from a real cancel.
    const struct {
        const char* text;
        TaskState state;
    } texts[] = {{"Pending", TaskPending}, {"running", TaskRunning}, {"done", TaskDone},  {"ERROR", TaskError},
                 {"canceled", TaskCanceled}, {"Canceled", TaskCanceled}, {"Cancelled", TaskCanceled},
                 {"", TaskCanceled},         {"Done ", TaskCanceled}};
    for (const auto& c : texts) EXPECT_EQ(c.state, stringToTaskState(c.text)) << "'" << c.text << "'";
    EXPECT_STREQ("Canceled", taskStateToString(4));
    // Numbers outside the states, above or below, give an empty name.
    EXPECT_STREQ("", taskStateToString(7));
    EXPECT_STREQ("", taskStateToString(-1));
}

TEST_F(TaskTest, TheRunHostListKeepsAtMostSixNames) {
    const struct {
        const char* name;
        bool rerunBeforeEachHost;
    } cases[] = {
        {"reruns after failures", true},
        // Dispatches after a suspension or a take-back raise no rerun count.
        {"dispatches without reruns", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Task> task = submitTask(session.get(), 1, "in");
        for (int host = 1; host <= 7; ++host) {
            // The first host needs no rerun, so seven hosts make six reruns.
            if (c.rerunBeforeEachHost && host > 1) task->incrementRerunCount();
            task->addRunHost(("h" + std::to_string(host)).c_str());
        }
        EXPECT_EQ(c.rerunBeforeEachHost ? 6u : 0u, task->getRerunCount());
        // The newest name comes first and the oldest drops out: after h1 to h7 the list holds h7
        // down to h2. The rerun count plays no part in it.
        EXPECT_EQ("h7;h6;h5;h4;h3;h2", TaskTestAccess::runHosts(*task));
        task->addRunHost("h8");
        EXPECT_EQ("h8;h7;h6;h5;h4;h3", TaskTestAccess::runHosts(*task));
        // An empty name clears the list instead of adding an empty entry, and the next name starts
        // it afresh without a separator.
        task->addRunHost("");
        EXPECT_EQ("", TaskTestAccess::runHosts(*task));
        task->addRunHost("h9");
        EXPECT_EQ("h9", TaskTestAccess::runHosts(*task));
    }
}

TEST_F(TaskTest, AnOutputFreesTheInputHeldInMemory) {
    Ref<Task> task = submitTask(session.get(), 3, "in");
    task->setState(TaskRunning);
    task->setOutput(blockOf("result"));
    task->setState(TaskDone);
    EXPECT_FALSE(TaskTestAccess::inputInMemory(*task));
    EXPECT_EQ("result", takeBytes(task->getOutput()));
    EXPECT_EQ("result", takeBytes(task->getOutput())) << "each reader gets its own reference";
    ACE_Message_Block* input = nullptr;
    EXPECT_EQ(code(0xc9007d2b), task->getInput(input));
    // Task id 3 and session id 5, in that order.
    EXPECT_EQ((std::vector<std::string>{"3", "5"}), lastError().arguments);
    EXPECT_TRUE(session->pager->texts().empty()) << "nothing stored, nothing to read back";

    task->discard();
    EXPECT_TRUE(task->isRemoved());
    EXPECT_EQ(nullptr, task->getOutput());
}

// A completed run is one change: a refused state change takes neither the
// output nor the end time.
TEST_F(TaskTest, ACompletedRunTakesItsOutputAndEndTimeOnlyWithItsState) {
    // Pending to Done is refused, which makes a pending task the case where completeRun has to
    // fail.
    const struct {
        TaskState from;
        bool refused;
    } cases[] = {{TaskRunning, false}, {TaskPending, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(taskStateToString(c.from));
        Ref<Task> task = taskIn(c.from);
        ACE_Message_Block* output = blockOf("result");
        RaisedError raised = raisedBy([&] { task->completeRun(output, ACE_Time_Value(300)); });
        if (c.refused) {
            EXPECT_EQ(code(0x89007d0e), raised.code);
            EXPECT_EQ(c.from, task->getState());
            EXPECT_EQ(ACE_Time_Value::zero, task->getEndTime());
            EXPECT_EQ(nullptr, task->getOutput());
            EXPECT_TRUE(TaskTestAccess::inputInMemory(*task));
            // After a refusal the message still belongs to the caller, who must release it. After
            // a success the task owns it, so the other branch has no such release.
            output->release();
        } else {
            EXPECT_EQ(0, raised.code);
            EXPECT_EQ(TaskDone, task->getState());
            EXPECT_EQ(ACE_Time_Value(300), task->getEndTime());
            EXPECT_EQ("result", takeBytes(task->getOutput()));
            EXPECT_FALSE(TaskTestAccess::inputInMemory(*task));
        }
    }
}

TEST_F(TaskTest, ADiscardOnceDiscardsOnlyATaskNotRemovedYet) {
    Ref<Task> task = taskIn(TaskRunning);
    task->setOutput(blockOf("first"));
    // True tells the caller that this call did the removal; a repeated call gets false.
    EXPECT_TRUE(task->discardOnce());
    EXPECT_TRUE(task->isRemoved());
    EXPECT_EQ(nullptr, task->getOutput());
    EXPECT_FALSE(TaskTestAccess::inputInMemory(*task));
    // An output that came after the removal stays: the second discard changes nothing.
    task->setOutput(blockOf("late"));
    EXPECT_FALSE(task->discardOnce());
    EXPECT_EQ("late", takeBytes(task->getOutput()));
}

// A result to send reads the failure and the output together; a removed task gives nothing.
TEST_F(TaskTest, AResultToSendTellsTheFailureAndOutputOfATaskNotRemoved) {
    const struct {
        const char* name;
        TaskState state;
        bool removed;
        bool sent;
        bool failed;
        std::string output;
    } cases[] = {
        {"done", TaskDone, false, true, false, "result"},
        {"failed", TaskError, false, true, true, "result"},
        {"removed", TaskDone, true, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Task> task = taskIn(TaskRunning);
        task->setOutput(blockOf("result"));
        task->setState(c.state);
        if (c.removed) task->discard();
        bool failed = !c.failed;
        ACE_Message_Block* output = nullptr;
        EXPECT_EQ(c.sent, task->getResultToSend(failed, output));
        // The failure flag is checked only when there is a result to send.
        if (c.sent) {
            EXPECT_EQ(c.failed, failed);
        }
        EXPECT_EQ(c.output, output ? takeBytes(output) : std::string());
    }
}

// A result reads the start time only of a task not complete yet.
TEST_F(TaskTest, AResultFindsACompleteTaskOrTheStartOfItsRun) {
    const struct {
        TaskState state;
        bool complete;
    } cases[] = {{TaskRunning, false}, {TaskDone, true}, {TaskError, true}, {TaskCanceled, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(taskStateToString(c.state));
        Ref<Task> task = submitTask(session.get(), 1, "in");
        // This also moves the task from Pending to Running, without which Done and Error would be
        // refused below.
        task->beginRun(4711, "h1", ACE_Time_Value(200));
        if (c.state != TaskRunning) task->setState(c.state);
        // The 7 is a marker: it must survive for a complete task, while a running one overwrites
        // it with the 200 given to beginRun.
        ACE_Time_Value started = ACE_Time_Value(7);
        EXPECT_EQ(c.complete, task->isCompleteElseStartTime(started));
        EXPECT_EQ(c.complete ? ACE_Time_Value(7) : ACE_Time_Value(200), started);
    }
}

// Readers on two threads take and release their duplicates of a message at
// once: a count that lost a step would free the bytes under a reader or never.
TEST_F(TaskTest, ReadersOnTwoThreadsLeaveTheMessagesCountRight) {
    const struct {
        const char* name;
        bool output;
    } cases[] = {{"the input", false}, {"the output", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Task> task = submitTask(session.get(), 1, "in");
        if (c.output) {
            task->setState(TaskRunning);
            task->setOutput(blockOf("result"));
        }
        auto read = [&] {
            ACE_Message_Block* message = nullptr;
            // An ASSERT macro can't be used in this lambda, since it returns a value and a fatal
            // check needs a void function.
            if (c.output)
                message = task->getOutput();
            else
                EXPECT_EQ(0, task->getInput(message));
            return message;
        };
        // This duplicate is held across both loops, so the data block is still there when its
        // count is read at the end.
        ACE_Message_Block* mine = read();
        ASSERT_NE(nullptr, mine);
        // Both threads wait on this flag, so that neither finishes its loop before the other has
        // been started.
        std::atomic<bool> go(false);
        auto reader = [&] {
            while (!go.load()) std::this_thread::yield();
            // Each round takes one reference and gives it back, so the rounds add nothing to the
            // count in the end.
            for (int i = 0; i < 100000; ++i) {
                ACE_Message_Block* message = read();
                if (message) message->release();
            }
        };
        std::thread first(reader), second(reader);
        go = true;
        first.join();
        second.join();
        // A lost decrement would leave the count above 2, a lost increment below it.
        EXPECT_EQ(2, mine->data_block()->reference_count()) << "the task's reference and the test's";
        mine->release();
    }
}

TEST_F(TaskTest, ReadingTheInputUnpinsIt) {
    Ref<Task> task = submitTask(session.get(), 1, "in");
    task->pinInput();
    EXPECT_TRUE(TaskTestAccess::inputPinned(*task));
    ACE_Message_Block* input = nullptr;
    ASSERT_EQ(0, task->getInput(input));
    // This gives back the test's duplicate only; the task keeps its own reference, as the last
    // check shows.
    input->release();
    EXPECT_FALSE(TaskTestAccess::inputPinned(*task));
    EXPECT_TRUE(TaskTestAccess::inputInMemory(*task)) << "an input that is not paged stays";
}

}  // namespace
