/*
 * Checks what a session does with the results its service instances hand back: retrying, failing,
 * keeping, sending and confirming them, and telling a reconnected client about its tasks. A test
 * opens session 5, submits tasks, has the fake instance take them through dispatch() and answers
 * with deliver() and a verdict. It then compares the task's state, the session's lists and
 * counters, and the calls the front end, pager and journal recorded. The thread's last error
 * carries failure details between these steps, so tests that set or cause one also check or clear
 * it. Looped tests reuse the fixture's objects and reset what an earlier case left in them.
 */
#include "testing/ErrorExpectations.h"
#include "testing/LogCollector.h"
#include "servers/ork/tests/SessionFixture.h"
#include "servers/ork/tests/TaskDoubles.h"
#include "servers/ork/contracts/TaskKillResult.h"
#include "messaging/wire/WireError.h"

#include <algorithm>
#include <memory>

namespace {

using sessiontest::deliver;
using sessiontest::FakeTep;
using sessiontest::StoredTask;
using sessiontest::submit;
using testing_util::LogCollector;

// The error a task's output carries, or null.
std::unique_ptr<IVorErrorInfo> outputError(const Ref<ITask>& task) {
    // The block from getOutput belongs to the caller, so it is released here, after the error has
    // been read out of it. A task without output gives null, which must not be released.
    ACE_Message_Block* output = task->getOutput();
    std::unique_ptr<IVorErrorInfo> error(readErrorBlock(output));
    if (output) output->release();
    return error;
}

// The reason is copied into the returned string because the records end with this function. If the
// task adds no record, at(0) throws and the test fails instead of reading past the end.
std::string lastFailureReason(const Ref<ITask>& task) {
    TaskInfoList records;
    task->getTaskInfo(nullptr, records);
    return records.at(0).lastFailureReason.c_str();
}

// Results reach the session through deliver() with a task that dispatch() returned, so a test
// calls open(), submit(), dispatch() and deliver() in that order.
class TaskResultTest : public SessionFixture {
protected:
    // Replaces the fixture's session with a new one, again with id 5, so in a looped test the task
    // ids start at 1 for each case. The type picks the application's settings, such as the retry
    // limit; sendAsap false stands for a client that fetches its results itself.
    void open(const char* type, bool sendAsap = true) {
        Request request;
        request.type = type;
        request.sendAsap = sendAsap;
        session = create(request, 5);
    }

    // The instance is given the session's next task: that task, or null when none.
    Ref<ITask> dispatch() {
        // The fake instance appends what it is sent to its list, so after a successful call the
        // last entry is the task just given out. On failure the list may hold older tasks, hence
        // the early return of null.
        bool removed = false;
        if (!SSNTestAccess::findAndExecuteTask(*session, tep.get(), removed, false)) return Ref<ITask>();
        return tep->tasks.back();
    }

    // ASSERT macros need a function returning void, so a failed lookup is only recorded here and
    // the caller gets whatever reference was left, possibly null.
    Ref<ITask> task(VorTaskId id) {
        Ref<ITask> found;
        EXPECT_EQ(0, session->getTask(id, found));
        return found;
    }

    Ref<SSN> session;
    // The host h1 and process id 4711 turn up again in the task's information and in the session's
    // list of failed instances.
    Ref<FakeTep> tep{new FakeTep("t1", "h1", 4711)};
};

// The limit counts reruns, not runs. With a limit of 3, the first three retry verdicts put task 1
// back and the fourth fails it, which makes 4 runs; with a limit of 0 the first retry verdict
// already fails it.
TEST_F(TaskResultTest, ATaskAskingForRetriesRunsOnceMoreThanItsRetryLimitThenFails) {
    const struct {
        const char* type;
        size_t runs;
        const char* limit;
    } cases[] = {{"Batch", 4, "3"}, {"Once", 1, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        open(c.type);
        // A new instance starts with an empty list of sent tasks, so the order checked below holds
        // this case's dispatches alone.
        tep = new FakeTep("t1", "h1", 4711);
        frontEnd->results.clear();
        submit(session.get());
        submit(session.get());
        LogCollector audit("workload");
        // A retried task goes before the tasks that were waiting.
        for (Ref<ITask> sent = dispatch(); sent && sent->getId() == 1; sent = dispatch())
            deliver(session.get(), tep, sent, WORKLOAD_RETRY);
        // The loop above ends when a task other than 1 comes out, and that task is left
        // unanswered. For Batch the instance has therefore been sent 1, 1, 1, 1, 2, and for Once
        // 1, 2.
        std::vector<VorTaskId> sentIds;
        for (const auto& entry : tep->sent) sentIds.push_back(entry.second);
        std::vector<VorTaskId> expected(c.runs, 1);
        expected.push_back(2);
        EXPECT_EQ(expected, sentIds);

        Ref<ITask> failed = task(1);
        EXPECT_EQ(TaskError, failed->getState());
        // The first run is no rerun: 4 runs give a count of 3, and 1 run gives 0.
        EXPECT_EQ(c.runs - 1, failed->getRerunCount());
        std::unique_ptr<IVorErrorInfo> error = outputError(failed);
        ASSERT_NE(nullptr, error);
        EXPECT_EQ(code(0x89007d4f), error->getCode());
        // The arguments are the application, the retry limit, the task, the session and the
        // service, the same values the failure reason below spells out.
        EXPECT_EQ((std::vector<std::string>{"app1", c.limit, "1", "5", "S"}), argumentsOf(error.get()));
        EXPECT_STREQ("task retry limit exceeded", error->getName().c_str());
        EXPECT_EQ("Task 1 of session 5 of application app1 failed on service S after reaching its retry limit of " +
                      std::string(c.limit) + ".",
                  lastFailureReason(failed));
        EXPECT_TRUE(audit.contains("DEBUG", "Task 1 of session 5 of application app1 failed after " +
                                                std::to_string(c.runs - 1) + " reruns: task retry limit exceeded"));
        ASSERT_EQ(1u, frontEnd->results.size());
        EXPECT_TRUE(frontEnd->results[0].failed);
        EXPECT_EQ(1, session->getNumError());
        EXPECT_EQ(1, session->getNumRunning()) << "task 2 is out";
    }
}

// A negative code says that the instance manager left its own error on the thread, and the session
// puts that error into the task's output. With a code of 0 there is none to use and the session
// makes its own.
TEST_F(TaskResultTest, AFailDecisionFailsTheTaskWithTheInstanceManagersErrorOrItsOwn) {
    const struct {
        const char* name;
        int32_t code;
        int32_t errorCode;
        std::vector<std::string> arguments;
    } cases[] = {
        {"code not negative", 0, code(0x89007d4e), {"app1", "1", "5", "7"}},
        {"the instance manager's failure", code(0x890084e5), code(0x890084e5), {"im"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open("Batch");
        submit(session.get());
        Ref<ITask> sent = dispatch();
        // The error has to be on the thread before the result is delivered: deliver() passes just
        // the code, and the argument "im" can reach the output by no other way.
        if (c.code < 0) vor::setLastError(new VorErrorInfo(c.code, "Tep:1", "", "failed", vor::ArgList{"im"}));
        LogCollector log("ork.orkcore.SSN");
        deliver(session.get(), tep, sent, WORKLOAD_FAIL, "out", c.code);
        EXPECT_EQ(TaskError, sent->getState());
        std::unique_ptr<IVorErrorInfo> error = outputError(sent);
        ASSERT_NE(nullptr, error);
        EXPECT_EQ(c.errorCode, error->getCode());
        EXPECT_EQ(c.arguments, argumentsOf(error.get()));
        // The log shows the low 24 bits of the code in decimal, and the mask also removes the
        // sign. 0x89007d4e becomes 0x7d4e, so the line has S32078; 0x890084e5 becomes S34021.
        EXPECT_TRUE(log.contains("WARN", "Code[S" + std::to_string(c.errorCode & 0xffffff) + "]"));
        EXPECT_EQ(nullptr, vor::takeLastError()) << "nothing left behind without a blocked host";
        // A Batch session goes on after a failed task and keeps it among the finished ones until
        // the client confirms it.
        EXPECT_EQ((std::vector<VorTaskId>{1}), SSNTestAccess::doneIds(*session));
    }
}

TEST_F(TaskResultTest, ABlockedHostKeepsTheErrorForTheResourceManager) {
    open("Batch");
    submit(session.get());
    Ref<ITask> sent = dispatch();
    vor::setLastError(new VorErrorInfo(code(0x890084e5), "Tep:1", "", "", vor::ArgList{"im"}));
    deliver(session.get(), tep, sent, WORKLOAD_RETRY, "out", code(0x890084e5), SI_BLOCK_HOST);
    EXPECT_EQ(code(0x890084e5), lastError().code) << "kept after the retry";
    // The task is waiting for its next run, so it has no error output; the thread's error is the
    // one place where the cause is still found.
    EXPECT_EQ((std::vector<VorTaskId>{1}), SSNTestAccess::pendingIds(*session));
}

TEST_F(TaskResultTest, AFailedTaskThatBlocksItsHostKeepsItsErrorForTheResourceManager) {
    // The resource manager reports the blocked host with the thread's error
    // once the session is done with the result; the result's sending to the
    // client must not take it.
    const struct {
        const char* name;
        const char* type;
        bool sendAsap;
    } cases[] = {
        {"result sent at once", "Batch", true},
        {"result fetched by the client", "Batch", false},
        {"session aborted by the failure", "Plain", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.type, c.sendAsap);
        frontEnd->results.clear();
        submit(session.get());
        Ref<ITask> sent = dispatch();
        vor::setLastError(new VorErrorInfo(code(0x890084e5), "Tep:1", "", "failed", vor::ArgList{"im"}));
        deliver(session.get(), tep, sent, WORKLOAD_FAIL, "out", code(0x890084e5), SI_BLOCK_HOST);
        EXPECT_EQ(TaskError, sent->getState());
        // Of the three cases one sends a result: the fetching client asks for its own, and the
        // Plain session is aborted by the failure and sends none.
        EXPECT_EQ(c.sendAsap && std::string(c.type) == "Batch" ? 1u : 0u, frontEnd->results.size());
        EXPECT_EQ(code(0x890084e5), lastError().code);
        // The error was left on the thread on purpose, so it is cleared here or the next case
        // would start with it.
        vor::setLastError(nullptr);
    }
}

// Fetching does not use a result up; confirming does. In the first case tasks 1 and 2 leave the
// finished list, 3 stays, and the unknown id 9 is logged without failing the call. A Kept session
// drops nothing on confirmation and does not report 9 either.
TEST_F(TaskResultTest, FinishedResultsAreFetchedUntilConfirmed) {
    const struct {
        const char* type;
        std::vector<VorTaskId> confirmed;
        std::vector<VorTaskId> left;
        bool notFoundLogged;
    } cases[] = {
        {"Batch", {1, 2, 9}, {3}, true},
        {"Kept", {1, 2, 9}, {1, 2, 3}, false},
        {"Batch", {}, {1, 2, 3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        open(c.type, false);
        for (int i = 0; i < 3; ++i) submit(session.get());
        std::vector<Ref<ITask>> sent;
        // All three tasks are given out before any result comes in, so the results can arrive in
        // another order than the tasks were sent.
        for (Ref<ITask> next = dispatch(); next; next = dispatch()) sent.push_back(next);
        // Finished out of order, handed over in id order.
        for (int i : {2, 0, 1}) deliver(session.get(), tep, sent.at(i), i == 1 ? WORKLOAD_FAIL : WORKLOAD_SUCCEED);
        EXPECT_TRUE(frontEnd->results.empty()) << "this client fetches its results";
        // The second round must return the same three results, as nothing has been confirmed yet.
        for (int round = 0; round < 2; ++round) {
            std::vector<TaskOutput*> outputs;
            ASSERT_EQ(0, session->getResponse(10, outputs));
            ASSERT_EQ(3u, outputs.size());
            for (size_t i = 0; i < outputs.size(); ++i) {
                // The tasks finished in the order 3, 1, 2, yet index 0 holds task 1. Index 1 is
                // task 2, the one given the fail verdict, and it has an output too: its error.
                EXPECT_EQ(i + 1, outputs[i]->taskId);
                EXPECT_EQ(i == 1, outputs[i]->failed);
                EXPECT_NE(nullptr, outputs[i]->output);
                // The caller owns the fetched outputs and has to delete them in each round.
                deleteTaskOutput(outputs[i]);
            }
        }
        LogCollector log("ork.orkcore.SSN");
        EXPECT_EQ(0, session->ackResponse(c.confirmed));
        EXPECT_EQ(c.left, SSNTestAccess::doneIds(*session));
        EXPECT_EQ(c.notFoundLogged, log.contains("DEBUG", "Session id: <5> Task Id: <9> not found"));
        for (VorTaskId id : {1u, 2u}) {
            const bool kept = std::find(c.left.begin(), c.left.end(), id) != c.left.end();
            // Removed must be the opposite of kept: a task that left the finished list has been
            // cleaned up, and one still listed must stay usable for another fetch.
            EXPECT_NE(kept, sent.at(id - 1)->isRemoved()) << "confirmed and cleaned up: " << id;
        }
    }
}

// Both refusals leave the output list untouched. A count of 0 is refused while the session is
// open, so the two errors cannot be confused.
TEST_F(TaskResultTest, FetchingNeedsACountAndAnOpenSession) {
    open("Batch", false);
    std::vector<TaskOutput*> outputs;
    EXPECT_EQ(code(0x89007d12), session->getResponse(0, outputs));
    EXPECT_EQ((std::vector<std::string>{"0", "5", "4294967295"}), lastError().arguments);
    // The session has no tasks to wait for, so it is Closed as soon as this call returns, as the
    // next error's argument shows.
    ASSERT_EQ(0, session->setEndOfTask());
    EXPECT_EQ(code(0x89007d15), session->getResponse(1, outputs));
    EXPECT_EQ((std::vector<std::string>{"5", "Closed"}), lastError().arguments);
    EXPECT_TRUE(outputs.empty());
}

TEST_F(TaskResultTest, ACallbackClientGetsEachResultAsItArrives) {
    open("Batch");
    submit(session.get());
    submit(session.get());
    Ref<ITask> first = dispatch();
    deliver(session.get(), tep, first, WORKLOAD_SUCCEED, "done-1");
    Ref<ITask> second = dispatch();
    deliver(session.get(), tep, second, WORKLOAD_FAIL);
    ASSERT_EQ(2u, frontEnd->results.size());
    EXPECT_EQ(1u, frontEnd->results[0].taskId);
    EXPECT_FALSE(frontEnd->results[0].failed);
    EXPECT_EQ("done-1", frontEnd->results[0].output);
    EXPECT_EQ(2u, frontEnd->results[1].taskId);
    EXPECT_TRUE(frontEnd->results[1].failed);
    EXPECT_EQ(code(0x89007d4e), std::unique_ptr<IVorErrorInfo>(outputError(second))->getCode());
    // The failed task is not counted as done, so two finished tasks give 1 here.
    EXPECT_EQ(1, session->getNumDone());
    EXPECT_EQ(0, session->getNumRunning());
}

TEST_F(TaskResultTest, ASecondResultForAFinishedTaskIsIgnored) {
    open("Batch");
    submit(session.get());
    submit(session.get());
    Ref<ITask> first = dispatch();
    deliver(session.get(), tep, first, WORKLOAD_SUCCEED, "first");
    // A second task is kept running so that the running count stands at 1. If a repeated result
    // lowered it once more, the count would drop to 0 and the checks below would show it.
    dispatch();
    ASSERT_EQ(1, session->getNumRunning());
    // Each verdict would do its own damage if it were applied: success would count the task twice,
    // retry would put a finished task back in the queue, and fail would turn it into an error.
    for (ActionOnWorkload verdict : {WORKLOAD_SUCCEED, WORKLOAD_RETRY, WORKLOAD_FAIL}) {
        deliver(session.get(), tep, first, verdict, "second");
        EXPECT_EQ(1, session->getNumRunning());
        EXPECT_EQ(TaskDone, first->getState());
    }
    EXPECT_EQ(1u, frontEnd->results.size());
    EXPECT_EQ(1, session->getNumDone());
}

TEST_F(TaskResultTest, AResultAfterTheSessionEndedIsCleanedUpAndNotSent) {
    open("Batch");
    submit(session.get());
    Ref<ITask> sent = dispatch();
    // Sets the state alone, without the other steps of closing, so that task 1 is still out when
    // its result arrives.
    SSNTestAccess::setState(*session, SessionClosed);
    deliver(session.get(), tep, sent, WORKLOAD_SUCCEED);
    EXPECT_EQ(TaskDone, sent->getState());
    // The task still becomes done and leaves the running count, but a closed session does not list
    // it for fetching, so it is cleaned up at once.
    EXPECT_TRUE(sent->isRemoved());
    EXPECT_TRUE(SSNTestAccess::doneIds(*session).empty());
    EXPECT_TRUE(frontEnd->results.empty());
    EXPECT_EQ(0, session->getNumRunning());
}

TEST_F(TaskResultTest, ARecoverableSessionStoresOutputsAndJournalsRetries) {
    open("Durable");
    submit(session.get());
    Ref<ITask> sent = dispatch();
    // Cleared after the submission so that the requests checked at the end come from the two
    // results alone.
    arm->taskPager->requests.clear();
    deliver(session.get(), tep, sent, WORKLOAD_RETRY);
    ASSERT_EQ(1u, arm->journal->writes.size());
    // The journal holds the task through its IJournalable base, whose address can differ from that
    // of the task itself, so the cast is needed for a fair comparison.
    EXPECT_EQ(static_cast<IJournalable*>(sent.get()), arm->journal->writes[0].object.get());
    sent = dispatch();
    deliver(session.get(), tep, sent, WORKLOAD_SUCCEED);
    // This is the single request since the list was cleared: the retry asked for no page write,
    // the finished output did.
    EXPECT_EQ(std::vector<std::string>{"write at back"}, arm->taskPager->requests);
    EXPECT_EQ("PagingTasksOutput", arm->askedStores.back());
}

TEST_F(TaskResultTest, AFailedTaskAbortsASessionThatAsksForIt) {
    Ref<sessiontest::ScriptedSSN> scripted = createScripted(Request(), 5);
    // The helpers work on the fixture's session, while the scripted reference stays at hand to
    // read the recorded kill calls.
    session = scripted.get();
    submit(session.get());
    Ref<ITask> sent = dispatch();
    deliver(session.get(), tep, sent, WORKLOAD_FAIL);
    EXPECT_EQ(std::vector<std::string>{"Session 5 of application app1 was aborted because its task 1 failed."},
              scripted->kills);
    EXPECT_TRUE(scripted->killCleanup);
    EXPECT_EQ(nullptr, scripted->killError);
    EXPECT_TRUE(sent->isRemoved());
    // The instance that ran the failed task is remembered by its host and its process id, the
    // latter as text.
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"h1", "4711"}}), SSNTestAccess::failedTeps(*session));
    EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{5, SessionOpen}}), arm->aborted);
    EXPECT_TRUE(frontEnd->results.empty());
}

// The new front end hears of the finished task first, then of the pending one, then of the running
// one, which gives the ids 1, 3, 2. A task with a journal record is reported as persisted, the
// others as accepted. Results come after syncUpDone, and then to a callback client alone.
TEST_F(TaskResultTest, AReconnectedClientHearsOfEveryTaskAgainAndGetsItsResults) {
    const struct {
        const char* name;
        bool sendAsap;
        std::vector<std::string> resent;
    } cases[] = {
        {"callback client", true, {"syncUpDone", "results 1", "result 1"}},
        {"fetching client", false, {"syncUpDone"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open("Durable", c.sendAsap);
        tep = new FakeTep("t1", "h1", 4711);
        // 1 finished with its journal record, 2 running, 3 pending.
        ASSERT_EQ(0, session->addTask(Ref<ITask>(new StoredTask(1, TaskDone, -1, 11)), {1, 0, 0, 0, 0}));
        submit(session.get(), {}, "c2");
        submit(session.get(), {}, "c3");
        // Task 2 was submitted before task 3, so it is the one given out.
        dispatch();
        Ref<sessiontest::RecordingFrontEnd> again(new sessiontest::RecordingFrontEnd());
        session->connectionReestablished(again.get());
        // An entry is the call, the client's name for the task and the task id. Task 1 has no such
        // name, which leaves two spaces.
        std::vector<std::string> expected{"persisted  1", "accepted c3 3", "accepted c2 2"};
        expected.insert(expected.end(), c.resent.begin(), c.resent.end());
        EXPECT_EQ(expected, again->calls);
        EXPECT_EQ(again.get(), session->getFrontEnd().get());
    }
}

// In a recoverable session the result of a task not yet kept (its journal
// record not yet written) waits for the keeping, however it ends and
// whoever asks: the client hears the task is kept before it gets the
// result, and never gets the result of a task that is then withdrawn.
TEST_F(TaskResultTest, AResultOfATaskNotYetKeptWaitsUntilTheClientHearsItIsKept) {
    const struct {
        const char* name;
        bool sendAsap;
        bool killed;
        std::vector<std::string> onKeeping;
    } cases[] = {
        {"callback client, task done", true, false, {"persisted c1 1", "result 1"}},
        {"callback client, task killed", true, true, {"persisted c1 1", "result 1"}},
        {"fetching client, task done", false, false, {"persisted c1 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open("Durable", c.sendAsap);
        ASSERT_EQ(1u, submit(session.get(), {}, "c1"));
        // A task may run before its journal record is written, which is how its result can come
        // too early.
        const Ref<ITask> sent = dispatch();
        ASSERT_TRUE(sent);
        // Drops the call that accepted the task, so that anything recorded from here on would be a
        // result sent too soon.
        frontEnd->calls.clear();
        if (c.killed) {
            std::vector<TaskKillResult*> killed;
            ASSERT_EQ(0, session->killTask({1}, "why", killed));
            // The kill results belong to the caller.
            for (TaskKillResult* result : killed) delete result;
        } else {
            deliver(session.get(), tep, sent, WORKLOAD_SUCCEED);
        }
        EXPECT_TRUE(frontEnd->calls.empty());
        std::vector<TaskOutput*> outputs;
        // A result held back is no error for a fetching client: the call succeeds with an empty
        // list.
        ASSERT_EQ(0, session->getResponse(10, outputs));
        EXPECT_TRUE(outputs.empty());
        // A reconnection tells of the task again but sends no result yet.
        Ref<sessiontest::RecordingFrontEnd> again(new sessiontest::RecordingFrontEnd());
        session->connectionReestablished(again.get());
        EXPECT_EQ((std::vector<std::string>{"accepted c1 1", "syncUpDone"}), again->calls);
        again->calls.clear();

        // Plays the journal's part and reports task 1 as written. That releases the held result,
        // and the persisted call must come before it. The calls go to the front end that
        // reconnected, not to the first one.
        session->onTaskJournaled("c1", 1);
        EXPECT_EQ(c.onKeeping, again->calls);
        // The result can be fetched in all three cases, even after it was sent to a callback
        // client, because nobody has confirmed it.
        ASSERT_EQ(0, session->getResponse(10, outputs));
        ASSERT_EQ(1u, outputs.size());
        EXPECT_EQ(1u, outputs[0]->taskId);
        // A killed task is handed over as a failed one.
        EXPECT_EQ(c.killed, outputs[0]->failed);
        deleteTaskOutput(outputs[0]);
        // Once kept, a task's result goes to a callback client as it comes.
        ASSERT_EQ(2u, submit(session.get(), {}, "c2"));
        // Here the keeping comes before the result, the other way round from task 1, so delivery
        // sends the result at once.
        session->onTaskJournaled("c2", 2);
        again->calls.clear();
        deliver(session.get(), tep, dispatch(), WORKLOAD_SUCCEED);
        EXPECT_EQ(c.sendAsap ? std::vector<std::string>{"result 2"} : std::vector<std::string>{}, again->calls);
    }
}

// A result whose output lies only in its page store and cannot be read back
// is never handed over as a result without output.
TEST_F(TaskResultTest, AnOutputThatCannotBeReadBackIsReportedNotSentEmpty) {
    for (bool callback : {false, true}) {
        SCOPED_TRACE(callback ? "callback client" : "fetching client");
        open("Batch", callback);
        submit(session.get());
        submit(session.get());
        const Ref<ITask> first = dispatch();
        const Ref<ITask> second = dispatch();
        deliver(session.get(), tep, first, WORKLOAD_SUCCEED, "first output");
        deliver(session.get(), tep, second, WORKLOAD_SUCCEED, "second output");
        // The second output goes to its store and leaves memory.
        second->setPagingMode(2);
        tasktest::StoreLookup stores;
        ASSERT_EQ(0, second->onPage(&stores));
        // Makes sure the output really has a page. Were it still in memory, the read-back below
        // would not be needed and the test would prove nothing.
        ASSERT_NE(-1, second->getOutputPageId());
        // The pager now refuses requests, so the read-back fails at once with this code. An
        // accepted request would leave the reader waiting, as nothing here serves it.
        arm->taskPager->result = code(0x81000001);

        if (!callback) {
            std::vector<TaskOutput*> outputs;
            // The call fails at task 2 but has already handed over task 1, so a caller must delete
            // the outputs even after an error.
            EXPECT_EQ(code(0x81000001), session->getResponse(10, outputs));
            ASSERT_EQ(1u, outputs.size()) << "the results before it stay the caller's";
            EXPECT_EQ(1u, outputs[0]->taskId);
            deleteTaskOutput(outputs[0]);
            // Taking the error passes its ownership on, so it is deleted here; this also leaves
            // the thread without one for the next case.
            delete vor::takeLastError();
        } else {
            LogCollector log("ork.orkcore.SSN", log4cxx::Level::getWarn());
            Ref<sessiontest::RecordingFrontEnd> again(new sessiontest::RecordingFrontEnd());
            session->connectionReestablished(again.get());
            // Both tasks are reported as accepted, but just the result of task 1 follows. Task 2
            // is left out and logged, not sent with an empty output.
            EXPECT_EQ((std::vector<std::string>{"accepted  1", "accepted  2", "syncUpDone", "results 1", "result 1"}),
                      again->calls);
            EXPECT_TRUE(log.contains("WARN", "Code[S1]: RecordingJournal:1 "));
            // No caller receives an error from a reconnection, so the session must not leave one
            // on the thread after logging it.
            EXPECT_EQ(nullptr, vor::takeLastError());
        }
        arm->taskPager->result = 0;
    }
}

TEST_F(TaskResultTest, AReconnectionToAnEndedSessionResendsNothing) {
    open("Batch");
    submit(session.get());
    deliver(session.get(), tep, dispatch(), WORKLOAD_SUCCEED);
    // The state changes after the result was delivered, so task 1 is still listed and gets
    // reported, but even a callback client is not sent its result again.
    SSNTestAccess::setState(*session, SessionClosed);
    Ref<sessiontest::RecordingFrontEnd> again(new sessiontest::RecordingFrontEnd());
    session->connectionReestablished(again.get());
    EXPECT_EQ((std::vector<std::string>{"accepted  1", "syncUpDone"}), again->calls);
    EXPECT_EQ(nullptr, vor::takeLastError());
}

TEST_F(TaskResultTest, InstanceEventsAboutATask) {
    open("Batch");
    submit(session.get());
    Ref<ITask> sent = dispatch();
    session->refreshTaskServicePid(tep.get(), sent);
    TaskInfoList records;
    sent->getTaskInfo(nullptr, records);
    // The process id is the one the fake instance was made with; the refresh copies it into the
    // task's information.
    EXPECT_EQ(4711, records.at(0).siPid);
    // A missing instance and a missing task raise different codes, and a result without an
    // instance raises the same code as the first.
    EXPECT_EQ(code(0x890084d1), raisedBy([&] { session->refreshTaskServicePid(Ref<IVorTep>(), sent); }).code);
    EXPECT_EQ(code(0x89007d17), raisedBy([&] { session->refreshTaskServicePid(tep.get(), Ref<ITask>()); }).code);
    EXPECT_EQ(code(0x890084d1), raisedBy([&] { session->onResult(0, Ref<IVorTep>(), sent, nullptr, nullptr); }).code);

    // A cancelled task's instance leaves the session's active instances; the task stays as it is.
    session->onCancelTask(0, tep.get(), sent);
    EXPECT_TRUE(SSNTestAccess::active(*session).empty());
    EXPECT_EQ(TaskRunning, sent->getState());
    // The running count follows the task, not the list of active instances, so it stays at 1
    // although that list is now empty.
    EXPECT_EQ(1, session->getNumRunning());
}

}  // namespace
