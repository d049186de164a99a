/*
 * Exercises how a session takes in tasks: new submissions, tasks restored from storage, and the
 * withdrawal of a task that could not be stored. A submission is checked, given an id,
 * acknowledged to the client through the front end and put up for scheduling, and the tests read
 * that order from the call list of the fake front end. Fake instances then take tasks with
 * getNextTask or addResource and deliver results. Hooks on the fakes run code in the middle of a
 * submission, to see what the session allows at that moment. Tests on the plain SessionFixture
 * create their own sessions, mostly of the recoverable "Durable" type.
 */
#include "testing/ErrorExpectations.h"
#include "testing/LogCollector.h"
#include "servers/ork/tests/SessionFixture.h"

#include <atomic>
#include <thread>

namespace {

using sessiontest::FakeTep;
using sessiontest::Pairs;
using sessiontest::StoredTask;
using sessiontest::submission;
using sessiontest::submit;
using testing_util::LogCollector;

// An input block that notes when it is freed.
class WatchedBlock : public ACE_Message_Block {
public:
    // Keeps a reference to the caller's flag and sets it in the destructor, so the flag has to
    // outlive the block.
    explicit WatchedBlock(bool& freed) : ACE_Message_Block(8), freed_(freed) {}
    ~WatchedBlock() override { freed_ = true; }

private:
    bool& freed_;
};

class TaskIntakeTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        Request request;
        request.type = "Batch";
        // Id 7 appears in the expected messages and error arguments below. Tests that need other
        // settings replace this session with one of their own, again with id 7.
        session = create(request, 7);
    }

    // The id of the task an instance is given next (0 for none).
    VorTaskId handedOut() {
        // A new instance asks on each call, and the task is neither reported as dispatched nor
        // finished, so it stays with that instance and is not handed out by the next call.
        Ref<FakeTep> tep(new FakeTep("t1", "h1", 1));
        Ref<ITask> task;
        bool removed = false;
        return session->getNextTask(tep.get(), task, removed, false) ? task->getId() : 0;
    }

    Ref<SSN> session;
};

// The acceptance is written while the results and dispatches of the session
// can go on (without its lock), and before the task is queued. With the idle
// linger on, a task whose data is neither paged nor journaled can already run
// meanwhile, and a result that comes during the acceptance reaches the client
// after it; a paged task is still queued only after its acceptance.
TEST_F(TaskIntakeTest, TheAcceptanceIsWrittenOutsideTheLockAndAResultNeverOvertakesIt) {
    // The last column is the id an instance gets while the acceptance is being written, with 0 for
    // none. Only lingering without paging makes task 1 available that early.
    const struct {
        bool lingers;
        int32_t pagingMode;
        VorTaskId runnableWhileAccepted;
    } cases[] = {{false, 0, 0}, {true, 0, 1}, {true, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lingers) + " " + std::to_string(c.pagingMode));
        arm->lingers = c.lingers;
        Request request;
        request.pagingMode = c.pagingMode;
        session = create(request, 7);
        frontEnd->calls.clear();
        // The front end's results add up over the cases, so each case counts from where the
        // previous one ended.
        const size_t resultsBefore = frontEnd->resultsSoFar().size();
        bool lockFree = false;
        // No case expects 99. If the hook below did not run, the value would remain and the checks
        // would fail.
        VorTaskId runnable = 99;
        size_t resultsDuringAcceptance = 99;
        // Runs inside submit(), at the moment the front end is told of the acceptance. It plays an
        // instance that asks for work and, if it gets the task, finishes it before the acceptance
        // has returned.
        frontEnd->onAccepted = [&] {
            lockFree = SSNTestAccess::lockIsFree(*session);
            Ref<FakeTep> tep(new FakeTep("t1", "h1", 1));
            Ref<ITask> task;
            bool removed = false;
            runnable = session->getNextTask(tep.get(), task, removed, false) ? task->getId() : 0;
            if (runnable != 0) {
                session->onTaskDispatched(task, tep.get());
                sessiontest::deliver(session.get(), tep, task, WORKLOAD_SUCCEED, "r1");
            }
            // The result was delivered just above, yet none may have reached the client: the
            // session holds it back until the acceptance is through.
            resultsDuringAcceptance = frontEnd->resultsSoFar().size() - resultsBefore;
        };
        EXPECT_EQ(1u, submit(session.get(), {}, "c1"));
        // The hook refers to variables of this round and would also run for the submission of c2
        // below, so it is taken off first.
        frontEnd->onAccepted = nullptr;
        EXPECT_TRUE(lockFree);
        EXPECT_EQ(c.runnableWhileAccepted, runnable);
        EXPECT_EQ(0u, resultsDuringAcceptance);
        if (c.runnableWhileAccepted != 0) {
            ASSERT_EQ(resultsBefore + 1, frontEnd->resultsSoFar().size());
            EXPECT_EQ("r1", frontEnd->resultsSoFar().back().output);
            // With the linger the scheduling hears of the work before the acceptance is written,
            // the reverse of the usual "accepted" then "moreWork". The held result follows as the
            // last call.
            EXPECT_EQ((std::vector<std::string>{"moreWork", "accepted c1 1", "result 1"}), frontEnd->calls);
        }
        // The next result of the session goes at once.
        if (c.runnableWhileAccepted != 0) {
            submit(session.get(), {}, "c2");
            Ref<FakeTep> tep(new FakeTep("t1", "h1", 1));
            Ref<ITask> task;
            bool removed = false;
            ASSERT_TRUE(session->getNextTask(tep.get(), task, removed, false));
            session->onTaskDispatched(task, tep.get());
            sessiontest::deliver(session.get(), tep, task, WORKLOAD_SUCCEED, "r2");
            EXPECT_EQ(resultsBefore + 2, frontEnd->resultsSoFar().size());
        }
    }
}

// A session that ends while a task's acceptance is written: the task goes as
// the session's pending tasks went (Canceled, counted), not left in the queue.
TEST_F(TaskIntakeTest, ATaskWhoseSessionEndsWhileItIsAcceptedIsCanceled) {
    // Holds task 1 by reference, so that its state can still be read after the session has ended
    // and emptied its queue.
    Ref<ITask> waiting;
    submit(session.get(), {}, "c1");
    ASSERT_EQ(0, session->getTask(1, waiting));
    frontEnd->onAccepted = [&] {
        frontEnd->onAccepted = nullptr;
        session->kill("gone", true, nullptr);
    };
    // The submission still returns its id, as the id was given before the session ended. Task 1
    // was pending and task 2 was being accepted at that moment, which makes two canceled tasks.
    EXPECT_EQ(2u, submit(session.get(), {}, "c2"));
    EXPECT_TRUE(SSNTestAccess::pendingIds(*session).empty());
    EXPECT_EQ(2, session->getNumCanceled());
    EXPECT_EQ(0, session->getNumPending());
    EXPECT_EQ(TaskCanceled, waiting->getState());
}

TEST_F(TaskIntakeTest, SubmissionsAreNumberedAcknowledgedAndAnnouncedToTheScheduling) {
    bool lockFreeForTheScheduling = true;
    // The results are combined with &=, so a single call made under the session's lock turns the
    // flag false for good.
    arm->onWork = [&](const Ref<ISSN>&) { lockFreeForTheScheduling &= SSNTestAccess::lockIsFree(*session); };
    LogCollector audit("workload");
    EXPECT_EQ(1u, submit(session.get(), {}, "c1"));
    EXPECT_EQ(2u, submit(session.get(), {}, "c2"));
    EXPECT_EQ(3u, submit(session.get(), {}, "c3"));
    EXPECT_EQ((std::vector<std::string>{"accepted c1 1", "moreWork", "accepted c2 2", "moreWork", "accepted c3 3",
                                        "moreWork"}),
              frontEnd->calls);
    EXPECT_TRUE(lockFreeForTheScheduling);
    EXPECT_EQ((std::vector<VorTaskId>{1, 2, 3}), SSNTestAccess::pendingIds(*session));
    EXPECT_TRUE(
        audit.contains("DEBUG", "Task 2 was submitted to session 7 of application app1 with 5 bytes of input."));
    // Not paged and not recoverable: no store is asked.
    EXPECT_TRUE(arm->taskPager->requests.empty());
}

TEST_F(TaskIntakeTest, OnlyTheExactTrueMakesAPriorityTask) {
    // Three tasks are submitted and the third carries the option. If it counts as a priority task,
    // id 3 is handed out first; otherwise the oldest, id 1, is.
    const struct {
        const char* value;
        VorTaskId first;
    } cases[] = {{"true", 3}, {"TRUE", 1}, {"yes", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        session = create(Request(), 7);
        submit(session.get());
        submit(session.get());
        // The last "priorityTask" decides.
        submit(session.get(), {{"priorityTask", "false"}, {"priorityTask", c.value}});
        EXPECT_EQ(c.first, handedOut());
    }
}

TEST_F(TaskIntakeTest, ARefusedSubmissionIsNotAcknowledgedAndItsInputIsFreed) {
    // One case for each reason to refuse. The arguments are those of the raised error, starting
    // with the session id.
    const struct {
        const char* name;
        bool closed;
        bool withInput;
        const char* storeFailure;  // the reason of a failing journal or page write
        int32_t code;
        std::vector<std::string> arguments;
    } cases[] = {
        {"closed session", true, true, nullptr, code(0x89007d15), {"7", "Closed"}},
        {"no input", false, false, nullptr, code(0x89007d11), {"7"}},
        {"failing store", false, true, "No space left on device", code(0x89007d69),
         {"7", "app1", "No space left on device"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Request request;
        request.pagingMode = c.storeFailure ? 1 : 0;
        session = create(request, 7);
        frontEnd->calls.clear();
        if (c.closed) {
            // The session has no tasks, so the end of input closes it at once and the submission
            // below meets a closed session.
            ASSERT_EQ(0, session->setEndOfTask());
        }
        // Reports a failed write to the session directly. From then on addTask refuses with this
        // reason, until storeWriteSucceeded is called.
        if (c.storeFailure) session->storeWriteFailed(c.storeFailure);
        bool freed = false;
        TaskSubmission* input = new TaskSubmission();
        if (c.withInput) input->input = new WatchedBlock(freed);
        VorTaskId id = 0;
        // addTask takes over the submission even when it refuses it, so the test does not delete
        // it. The watched block shows that the input was freed along the way.
        EXPECT_EQ(c.code, session->addTask(input, nullptr, id));
        RaisedError error = lastError();
        EXPECT_EQ(c.code, error.code);
        EXPECT_EQ(c.arguments, error.arguments);
        EXPECT_EQ(c.withInput, freed);
        EXPECT_TRUE(frontEnd->calls.empty()) << "neither acknowledged nor scheduled";
        // A write that succeeds again lets the session take tasks.
        if (c.storeFailure) session->storeWriteSucceeded();
        // The closed session refuses again, so the id is 0. The other two take the task as number
        // 1, which proves that the refused attempt did not use that number up.
        EXPECT_EQ(c.closed ? 0u : 1u, submit(session.get())) << "a refusal uses no id";
    }
}

TEST_F(TaskIntakeTest, AFailedAcknowledgementIsLoggedAndTheTaskStaysAccepted) {
    frontEnd->acceptedResult = code(0x8900792a);
    LogCollector log("ork.orkcore.SSN");
    EXPECT_EQ(1u, submit(session.get()));
    // The client could not be told, but the task is not taken back: the failure goes to the log,
    // the id is returned and the task stays queued.
    EXPECT_TRUE(log.contains("INFO", "Code[S31018]"));
    EXPECT_EQ((std::vector<VorTaskId>{1}), SSNTestAccess::pendingIds(*session));
}

TEST_F(SessionFixture, ARecoverableSessionKeepsTheContextAndStoresTheInput) {
    Request request;
    request.type = "Durable";
    Ref<SSN> session = create(request);
    EXPECT_EQ(1u, submit(session.get(), {}, "ctx-1"));
    EXPECT_EQ(std::vector<std::string>{"write at back"}, arm->taskPager->requests);
    EXPECT_EQ(std::vector<std::string>{"PagingTasksInput"}, arm->askedStores);
    Ref<ITask> task;
    ASSERT_EQ(0, session->getTask(1, task));
    // The cast brings both sides to the same interface pointer, so this compares identity: the
    // pager was given the task itself.
    EXPECT_EQ(static_cast<IPagable*>(task.get()), arm->taskPager->items.at(0).get());
    EXPECT_STREQ("ctx-1", task->getSdkContext().c_str());

    // Without recovery the context is not kept.
    Ref<SSN> plain = create(Request(), 2);
    submit(plain.get(), {}, "ctx-2");
    ASSERT_EQ(0, plain->getTask(1, task));
    EXPECT_STREQ("", task->getSdkContext().c_str());
}

TEST_F(TaskIntakeTest, PriorityChangesWithinOneToTenThousand) {
    const struct {
        uint32_t priority;
        int32_t result;
    } cases[] = {{0, code(0x89007d24)}, {10001, code(0x89007d24)}, {10000, 0}, {1, 0}};
    LogCollector events("kelo.common.EventAgent");
    LogCollector audit("workload");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.priority);
        const int32_t before = session->getPriority();
        EXPECT_EQ(c.result, session->changePriority(c.priority));
        if (c.result < 0) {
            EXPECT_EQ((std::vector<std::string>{"7", std::to_string(c.priority), "10000"}), lastError().arguments);
            EXPECT_EQ(before, session->getPriority());
        } else {
            EXPECT_EQ(static_cast<int32_t>(c.priority), session->getPriority());
        }
    }
    // The list is compared as a whole, so the two refused changes must not have produced an event.
    EXPECT_EQ((std::vector<std::string>{
                  "Code[S75020]: The priority of session 7 of application app1 changed from 1 to 10000.",
                  "Code[S75020]: The priority of session 7 of application app1 changed from 10000 to 1."}),
              events.messagesAt("INFO"));
    EXPECT_TRUE(audit.contains("DEBUG", "Session 7 of application app1 changed its priority from 1 to 10000."));
    EXPECT_TRUE(arm->journal->writes.empty()) << "not recoverable";
}

TEST_F(SessionFixture, ARecoverableSessionJournalsItsNewPriority) {
    Request request;
    request.type = "Durable";
    Ref<SSN> session = create(request);
    EXPECT_EQ(0, session->changePriority(50));
    ASSERT_EQ(1u, arm->journal->writes.size());
    EXPECT_EQ(static_cast<IJournalable*>(session.get()), arm->journal->writes[0].object.get());
    EXPECT_TRUE(arm->journal->writes[0].atBack);
    // A journal that refuses leaves the new priority in place.
    arm->journal->result = -5;
    LogCollector log("ork.orkcore.SSN");
    // The call still returns 0 with a failing journal; the failure is visible in the log alone.
    EXPECT_EQ(0, session->changePriority(60));
    EXPECT_EQ(60, session->getPriority());
    EXPECT_TRUE(log.contains("ERROR", "RecordingJournal:1"));
}

TEST_F(TaskIntakeTest, EndOfInputClosesTheSessionOnlyWhenNothingIsLeft) {
    const struct {
        const char* name;
        bool pending;
        bool running;
        int32_t state;
    } cases[] = {
        {"a task running", false, true, SessionOpen},
        {"a task pending", true, false, SessionOpen},
        {"nothing left", false, false, SessionClosed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session = create(Request(), 7);
        if (c.pending || c.running) submit(session.get());
        if (c.running) {
            // Taking task 1 empties the queue, so what keeps this session open is the running task
            // and not a pending one.
            ASSERT_EQ(1u, handedOut());
        }
        EXPECT_EQ(0, session->setEndOfTask());
        EXPECT_EQ(c.state, session->getState());
    }
    // Works on the session of the last case, which is already Closed, so that case has to stay
    // last. A second end of input is refused.
    EXPECT_EQ(code(0x89007d15), session->setEndOfTask());
    EXPECT_EQ((std::vector<std::string>{"7", "Closed"}), lastError().arguments);
}

TEST_F(TaskIntakeTest, TasksAreFoundByIdWhereverTheyAre) {
    submit(session.get());
    submit(session.get());
    submit(session.get());
    Ref<FakeTep> tep(new FakeTep("t1", "h1", 1));
    // Spreads the three tasks over the three places. Binding the instance gives it task 1 at once,
    // the delivery finishes that one, and findAndExecuteTask hands over task 2, which leaves task
    // 3 pending.
    ASSERT_TRUE(session->addResource(tep.get(), false));
    sessiontest::deliver(session.get(), tep, tep->tasks.at(0), WORKLOAD_SUCCEED);
    bool removed = false;
    ASSERT_TRUE(SSNTestAccess::findAndExecuteTask(*session, tep.get(), removed, false));

    // Id 0 is refused as out of range, with 4294967295, the largest 32-bit id, as the upper end.
    // Id 4 is in range but unknown, which gives a different code.
    const struct {
        VorTaskId id;
        int32_t result;
        std::vector<std::string> arguments;
    } cases[] = {
        {1, 0, {}},
        {2, 0, {}},
        {3, 0, {}},
        {0, code(0x89007d13), {"0", "7", "4294967295"}},
        {4, code(0x89007d23), {"4", "7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Ref<ITask> task;
        EXPECT_EQ(c.result, session->getTask(c.id, task));
        if (c.result == 0) {
            ASSERT_TRUE(task);
            EXPECT_EQ(c.id, task->getId());
        } else {
            EXPECT_EQ(c.arguments, lastError().arguments);
        }
    }
    // Pending, then finished, then at the instances.
    std::vector<Ref<ITask>> tasks;
    ASSERT_EQ(0, session->getTaskList(tasks));
    std::vector<VorTaskId> ids;
    for (const Ref<ITask>& task : tasks) ids.push_back(task->getId());
    EXPECT_EQ((std::vector<VorTaskId>{3, 1, 2}), ids);
}

TEST_F(TaskIntakeTest, RestoredTasksRaiseTheIdCounter) {
    // Ids 1 to 3 fit the counter and id 4 is the first to pass it, which raises it and writes the
    // message. After task 5 the next submission gets 6, so no restored id is given twice.
    SSNTestAccess::setTaskIdCounter(*session, 3);
    LogCollector log("ork.orkcore.SSN");
    for (VorTaskId id = 1; id <= 5; ++id)
        ASSERT_EQ(0, session->addTask(Ref<ITask>(new StoredTask(id, TaskPending, 100 + id, -1)), {id, 0, 0, 0, 0}));
    EXPECT_TRUE(log.contains("DEBUG", "task <4> has bigger Id than taskIdCounter <3>."));
    EXPECT_EQ(6u, submit(session.get()));
    EXPECT_EQ((std::vector<VorTaskId>{1, 2, 3, 4, 5, 6}), SSNTestAccess::pendingIds(*session));
    EXPECT_EQ((std::array<uint32_t, 5>{5, 0, 0, 0, 0}), SSNTestAccess::journalCounters(*session));
}

TEST_F(TaskIntakeTest, ARestoredTaskGoesWhereItsStoredDataLets) {
    // A page of -1 means not stored. A finished task with its output stored keeps its result,
    // whatever became of the input. Without the output it has to run again, which needs the stored
    // input; with neither there is nothing to go on and the task is dropped.
    const struct {
        const char* name;
        TaskState state;
        int64_t inputPage;
        int64_t outputPage;
        bool done;
        bool pending;
    } cases[] = {
        {"Done with its output stored", TaskDone, 10, 11, true, false},
        {"Error with its output stored", TaskError, -1, 11, true, false},
        {"Done, output never stored, input stored", TaskDone, 10, -1, false, true},
        {"Done, neither stored", TaskDone, -1, -1, false, false},
        {"Pending with its input stored", TaskPending, 10, -1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session = create(Request(), 7);
        LogCollector log("ork.orkcore.SSN");
        Ref<ITask> task(new StoredTask(4, c.state, c.inputPage, c.outputPage));
        // Gives the task a host from its earlier run, so that the check for an empty run host
        // below has something to see cleared.
        task->addRunHost("h1");
        // The result is 0 for a dropped task as well; the log message and the empty lists tell it
        // apart.
        EXPECT_EQ(0, session->addTask(task, {0, 0, 0, 0, 0}));
        EXPECT_EQ(c.done ? std::vector<VorTaskId>{4} : std::vector<VorTaskId>{}, SSNTestAccess::doneIds(*session));
        EXPECT_EQ(c.pending ? std::vector<VorTaskId>{4} : std::vector<VorTaskId>{},
                  SSNTestAccess::pendingIds(*session));
        EXPECT_EQ(c.done && c.state == TaskDone ? 1 : 0, session->getNumDone());
        EXPECT_EQ(c.done && c.state == TaskError ? 1 : 0, session->getNumError());
        EXPECT_EQ(session.get(), task->getSession().get());
        if (c.pending) {
            // Back to run again on any host.
            EXPECT_EQ(TaskPending, task->getState());
            TaskInfoList records;
            task->getTaskInfo(nullptr, records);
            EXPECT_STREQ("", records.at(0).runHost.c_str());
        }
        const bool dropped = !c.done && !c.pending;
        EXPECT_EQ(dropped, log.contains("INFO",
                                        "Session id: <7> task Id : <4> does not have a valid storage location, "
                                        "task will not be added to session"));
    }
}

TEST_F(TaskIntakeTest, RestoredCountersOnlyGrowAndPendingOnesCountForACompleteSession) {
    // The counters keep the larger value position by position: {5, 4, 3, 2} and {2, 6, 1, 1} give
    // {5, 6, 3, 2}. The fifth, the pending count, stays 0 while the session is open, although 1
    // was passed both times.
    ASSERT_EQ(0, session->addTask(Ref<ITask>(new StoredTask(1, TaskPending, 10, -1)), {5, 4, 3, 2, 1}));
    ASSERT_EQ(0, session->addTask(Ref<ITask>(new StoredTask(2, TaskPending, 10, -1)), {2, 6, 1, 1, 1}));
    EXPECT_EQ((std::array<uint32_t, 5>{5, 6, 3, 2, 0}), SSNTestAccess::journalCounters(*session));
    SSNTestAccess::setState(*session, SessionClosed);
    // A closed session refuses new submissions but still takes restored tasks. Now the fifth
    // counter is adopted, while the zeros leave the others as they were.
    ASSERT_EQ(0, session->addTask(Ref<ITask>(new StoredTask(3, TaskPending, 10, -1)), {0, 0, 0, 0, 9}));
    EXPECT_EQ((std::array<uint32_t, 5>{5, 6, 3, 2, 9}), SSNTestAccess::journalCounters(*session));
}

// A task of a recoverable session whose input or journal record could not
// be written before the client heard it is kept is withdrawn wherever it is:
// it never runs again nor reaches the client, and the client's submission is
// refused with the store's reason (message 32105).
TEST_F(SessionFixture, ATaskNotYetKeptIsWithdrawnWhereverItIsAndItsSubmissionRefused) {
    const char* const reason = "No space left on device";
    // The "done" case also sets running, because an instance has to hold the task before it can
    // deliver a result for it.
    const struct {
        const char* where;
        bool running;
        bool done;
    } cases[] = {{"pending", false, false}, {"running", true, false}, {"done", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        Request request;
        request.type = "Durable";
        Ref<SSN> session = create(request, 7);
        ASSERT_EQ(1u, submit(session.get(), {}, "c1"));
        Ref<FakeTep> tep(new FakeTep("t1", "h1", 1));
        if (c.running) {
            ASSERT_TRUE(session->addResource(tep.get(), false));
        }
        Ref<ITask> task;
        ASSERT_EQ(0, session->getTask(1, task));
        frontEnd->calls.clear();
        // The result of a task not yet kept waits for the keeping.
        if (c.done) sessiontest::deliver(session.get(), tep, task, WORKLOAD_SUCCEED);

        EXPECT_TRUE(session->withdrawUnkeptTask(task, reason));
        EXPECT_EQ(std::vector<std::string>{"refused c1 32105"}, frontEnd->calls);
        EXPECT_TRUE(task->isRemoved());
        EXPECT_TRUE(SSNTestAccess::pendingIds(*session).empty());
        // The instance is told to cancel only if it is still working on the task; a pending task
        // or one with a delivered result needs no cancel.
        EXPECT_EQ(c.running && !c.done ? 1u : 0u, tep->cancels.size());
        // A result that comes after the withdrawal changes nothing.
        if (c.running && !c.done) sessiontest::deliver(session.get(), tep, task, WORKLOAD_SUCCEED);
        std::vector<TaskOutput*> outputs;
        ASSERT_EQ(0, session->getResponse(10, outputs));
        EXPECT_TRUE(outputs.empty());
        EXPECT_EQ(0, session->getNumRunning() + session->getNumDone() + session->getNumPending());
        // Asked again (a second failed write): withdrawn already, told once.
        EXPECT_TRUE(session->withdrawUnkeptTask(task, reason));
        EXPECT_EQ(1u, frontEnd->calls.size());
        // The next submission is taken.
        EXPECT_EQ(2u, submit(session.get(), {}, "c2"));
    }
}

// A running task whose result comes in the moment it is withdrawn: whichever
// comes first, the withdrawal holds. The result never reaches the client,
// the submission is refused once and the session counts nothing.
TEST_F(SessionFixture, AResultThatComesAsItsTaskIsWithdrawnIsDropped) {
    // Which side wins is up to the thread scheduling, so the race is run many times, with a new
    // session each round to start from the same state.
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        Request request;
        request.type = "Durable";
        Ref<SSN> session = create(request, 7);
        ASSERT_EQ(1u, submit(session.get(), {}, "c1"));
        Ref<FakeTep> tep(new FakeTep("t1", "h1", 1));
        ASSERT_TRUE(session->addResource(tep.get(), false));
        Ref<ITask> task;
        ASSERT_EQ(0, session->getTask(1, task));
        ASSERT_EQ(TaskRunning, task->getState());
        frontEnd->calls.clear();

        std::atomic<int> ready{0};
        // A small barrier: each thread counts itself in and yields until both have arrived, so
        // that the delivery and the withdrawal start as close together as possible.
        auto together = [&] {
            ++ready;
            while (ready.load() < 2) std::this_thread::yield();
        };
        std::thread result([&] {
            together();
            sessiontest::deliver(session.get(), tep, task, WORKLOAD_SUCCEED);
        });
        together();
        EXPECT_TRUE(session->withdrawUnkeptTask(task, "No space left on device"));
        // The thread uses this round's session, instance and task by reference, and the checks
        // below read what it may have changed, so it has to end first.
        result.join();

        EXPECT_EQ(std::vector<std::string>{"refused c1 32105"}, frontEnd->calls);
        EXPECT_TRUE(task->isRemoved());
        std::vector<TaskOutput*> outputs;
        ASSERT_EQ(0, session->getResponse(10, outputs));
        EXPECT_TRUE(outputs.empty());
        EXPECT_EQ(0, session->getNumRunning() + session->getNumDone() + session->getNumPending());
        EXPECT_EQ(2u, submit(session.get(), {}, "c2"));
    }
}

// A task not yet kept whose input is in its store (the journal record is
// what failed): withdrawn, and its input's page is removed.
TEST_F(SessionFixture, AWithdrawnTaskWithItsInputWrittenHasThePageRemoved) {
    class WrittenInput : public Task {
    public:
        explicit WrittenInput(const Ref<ISSN>& session) : Task(sessiontest::submission(), session, 0, 1) { setId(1); }
        // A page id other than -1 tells the session that the input is in the store, without a
        // write having taken place.
        int64_t getInputPageId() override { return 42; }
    };
    Request request;
    request.type = "Durable";
    Ref<SSN> session = create(request, 7);
    Ref<ITask> task(new WrittenInput(session.get()));
    // Queues the task directly instead of submitting it, so the pager has no write request and the
    // expected list holds nothing but the deletion.
    SSNTestAccess::queue(*session, task);
    EXPECT_TRUE(session->withdrawUnkeptTask(task, "No space left on device"));
    EXPECT_EQ(std::vector<std::string>{"delete at back"}, arm->taskPager->requests);
    EXPECT_EQ(static_cast<IPagable*>(task.get()), arm->taskPager->items.at(0).get());
}

// A task that is kept (its journal record exists) or is not of a
// recoverable session stays: its write is retried and the client hears
// nothing.
TEST_F(SessionFixture, AKeptTaskOrOneOfAnUnrecoverableSessionIsNotWithdrawn) {
    Request durable;
    durable.type = "Durable";
    Ref<SSN> recoverable = create(durable, 7);
    Ref<ITask> kept(new StoredTask(1, TaskPending, 10, -1));
    // A restored task comes from the journal, so it counts as kept, unlike a task that was just
    // submitted.
    ASSERT_EQ(0, recoverable->addTask(kept, {1, 0, 0, 0, 0}));
    Request paged;
    paged.pagingMode = 1;
    Ref<SSN> unrecoverable = create(paged, 8);
    ASSERT_EQ(1u, submit(unrecoverable.get(), {}, "c1"));
    Ref<ITask> unkept;
    ASSERT_EQ(0, unrecoverable->getTask(1, unkept));
    // Drops the acceptance of c1 from the list, so that it stays empty unless one of the two calls
    // below tells the client something.
    frontEnd->calls.clear();

    EXPECT_FALSE(recoverable->withdrawUnkeptTask(kept, "full"));
    EXPECT_FALSE(unrecoverable->withdrawUnkeptTask(unkept, "full"));
    EXPECT_TRUE(frontEnd->calls.empty());
    // The false results go with unchanged queues: both tasks are still pending and can run.
    EXPECT_EQ(std::vector<VorTaskId>{1}, SSNTestAccess::pendingIds(*recoverable));
    EXPECT_EQ(std::vector<VorTaskId>{1}, SSNTestAccess::pendingIds(*unrecoverable));
}

}  // namespace
