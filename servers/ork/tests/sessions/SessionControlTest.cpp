// Session control: killing tasks and sessions, suspending and resuming, the
// clean-up, and which sessions go to the data history.
#include "testing/ErrorExpectations.h"
#include "testing/EventFile.h"
#include "testing/LogCollector.h"
#include "servers/ork/tests/SessionFixture.h"
#include "servers/ork/contracts/TaskKillResult.h"
#include "messaging/wire/WireError.h"

#include <memory>

namespace {

using sessiontest::FakeTep;
using sessiontest::Pairs;

class SessionControlTest : public SessionFixture {
protected:
    // An Open session of type Control whose client fetches its results, with
    // task 1 pending and task 2 running at the instance.
    void startTwoTasks() {
        Request request;
        request.type = "Control";
        request.sendAsap = false;
        session = create(request);
        session->init();
        ASSERT_EQ(1u, sessiontest::submit(session.get()));
        ASSERT_EQ(2u, sessiontest::submit(session.get(), Pairs{{"priorityTask", "true"}}));
        ASSERT_TRUE(session->addResource(Ref<IVorTep>(tep.get()), false));
        ASSERT_EQ(1u, tep->tasks.size());
        ASSERT_EQ(2u, tep->tasks[0]->getId());
    }

    // Kills the ids and gives (id, killed, message) per result.
    std::vector<std::tuple<VorTaskId, int32_t, std::string>> kill(const std::vector<VorTaskId>& ids) {
        std::vector<TaskKillResult*> results;
        EXPECT_EQ(0, session->killTask(ids, "why", results));
        std::vector<std::tuple<VorTaskId, int32_t, std::string>> outcome;
        for (TaskKillResult* result : results) {
            outcome.emplace_back(result->taskId, result->killed, result->message.c_str());
            delete result;
        }
        return outcome;
    }

    static std::string killedText(VorTaskId id) {
        return "Task " + std::to_string(id) +
               " of session 1 of application app1 was killed; its service instance has 400 milliseconds to clean up.";
    }

public:
    Ref<SSN> session;
    Ref<FakeTep> tep{new FakeTep("tep1", "h1", 11)};
};

TEST_F(SessionControlTest, KillTaskGivesOneResultPerIdInOrder) {
    testing_util::EventFile events("ork");
    ASSERT_TRUE(events.ok);
    startTwoTasks();
    const auto outcome = kill({1, 99, 2});
    const decltype(outcome) expected = {
        {1, 1, killedText(1)},
        {99, 0, "Task 99 of session 1 of application app1 was not found and was not killed."},
        {2, 1, killedText(2)},
    };
    EXPECT_EQ(expected, outcome);
    EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{1, 400}}), tep->cancels) << "one cancel, for task 2";
    EXPECT_EQ(0, session->getNumRunning());
    EXPECT_EQ(2, session->getNumCanceled());
    EXPECT_EQ(0, session->getNumQueued());

    const std::vector<std::string> cancelled = events.messagesOf(75056);
    ASSERT_EQ(2u, cancelled.size());
    EXPECT_NE(std::string::npos,
              cancelled[0].find("The task 1 of session 1 of application app1 was cancelled: why"));
    EXPECT_NE(std::string::npos,
              cancelled[1].find("The task 2 of session 1 of application app1 was cancelled: why"));

    // The client fetches both results, failed, each the "task killed" error.
    std::vector<TaskOutput*> outputs;
    ASSERT_EQ(0, session->getResponse(10, outputs));
    ASSERT_EQ(2u, outputs.size());
    for (TaskOutput* output : outputs) {
        EXPECT_TRUE(output->failed);
        std::unique_ptr<IVorErrorInfo> error(readErrorBlock(output->output));
        ASSERT_TRUE(error);
        EXPECT_EQ(code(0x89007d58), error->getCode());
        EXPECT_EQ((std::vector<std::string>{"app1", "1", std::to_string(output->taskId), "why"}),
                  argumentsOf(error.get()));
        deleteTaskOutput(output);
    }
    EXPECT_TRUE(frontEnd->results.empty()) << "a fetching client is sent nothing";
}

TEST_F(SessionControlTest, AnAsynchronousClientIsSentTheKilledTaskAtOnce) {
    Request request;
    request.type = "Control";
    session = create(request);
    session->init();
    ASSERT_EQ(1u, sessiontest::submit(session.get()));
    EXPECT_EQ(1, std::get<1>(kill({1})[0]));
    ASSERT_EQ(1u, frontEnd->results.size());
    EXPECT_EQ(1u, frontEnd->results[0].taskId);
    EXPECT_TRUE(frontEnd->results[0].failed);
}

TEST_F(SessionControlTest, TaskKillCases) {
    const struct {
        const char* name;
        std::function<VorTaskId(SessionControlTest&)> prepare;
        int32_t killed;
        int32_t running;
        int32_t canceled;
    } cases[] = {
        {"a Done task keeps its result",
         [](SessionControlTest& t) {
             Ref<ITask> task = sessiontest::makeTask(t.session.get(), 5, TaskDone);
             SSNTestAccess::addDone(*t.session, task);
             return VorTaskId(5);
         },
         0, 0, 0},
        {"a pending task leaves the running count alone",
         [](SessionControlTest& t) { return sessiontest::submit(t.session.get()); }, 1, 0, 1},
        {"a running task whose cancel fails is still killed",
         [](SessionControlTest& t) {
             const VorTaskId id = sessiontest::submit(t.session.get());
             t.tep->cancelResult = code(0x890084db);
             EXPECT_TRUE(t.session->addResource(Ref<IVorTep>(t.tep.get()), false));
             EXPECT_EQ(1, t.session->getNumRunning());
             return id;
         },
         1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Request request;
        request.type = "Control";
        request.sendAsap = false;
        session = create(request);
        session->init();
        tep = new FakeTep("tep1", "h1", 11);
        const VorTaskId id = c.prepare(*this);
        const auto outcome = kill({id});
        ASSERT_EQ(1u, outcome.size());
        EXPECT_EQ(c.killed, std::get<1>(outcome[0]));
        if (c.killed == 0) {
            EXPECT_EQ("Task 5 of session 1 of application app1 cannot be killed: the session is Open and the task "
                      "is Done.",
                      std::get<2>(outcome[0]));
        }
        EXPECT_EQ(c.running, session->getNumRunning());
        EXPECT_EQ(c.canceled, session->getNumCanceled());
        EXPECT_EQ(1u, SSNTestAccess::doneCount(*session)) << "the task's result is kept";
    }
}

TEST_F(SessionControlTest, KillingTheSessionTwice) {
    testing_util::EventFile events("ork");
    ASSERT_TRUE(events.ok);
    session = create();
    session->init();
    session->kill("reason", true, nullptr);
    EXPECT_EQ(SessionAborted, session->getState());
    EXPECT_NE(0, session->getAbortTime());
    ASSERT_EQ(1u, frontEnd->terminated.size());
    EXPECT_EQ("reason", frontEnd->terminated[0].reason);
    EXPECT_EQ(0, frontEnd->terminated[0].code);
    const std::vector<std::string> aborted = events.messagesOf(75017);
    ASSERT_EQ(1u, aborted.size());
    EXPECT_NE(std::string::npos, aborted[0].find("The session 1 of application app1 was aborted: reason"));

    RaisedError again = raisedBy([&] { session->kill("again", true, nullptr); });
    EXPECT_EQ(code(0x89007d15), again.code);
    EXPECT_EQ((std::vector<std::string>{"1", "Aborted"}), again.arguments);
    EXPECT_EQ(1u, frontEnd->terminated.size());
    EXPECT_EQ(1u, events.messagesOf(75017).size());
}

TEST_F(SessionControlTest, SuspendAndResumeOnlyFromTheOtherState) {
    testing_util::EventFile events("ork");
    ASSERT_TRUE(events.ok);
    session = create();
    session->init();
    EXPECT_EQ(code(0x89007d30), raisedBy([&] { session->resume("r"); }).code);
    session->suspend("s");
    EXPECT_EQ(SessionSuspended, session->getState());
    RaisedError twice = raisedBy([&] { session->suspend("s"); });
    EXPECT_EQ(code(0x89007d2f), twice.code);
    EXPECT_EQ((std::vector<std::string>{"1"}), twice.arguments);
    session->resume("r");
    EXPECT_EQ(SessionOpen, session->getState());
    EXPECT_EQ(1u, events.messagesOf(75018).size());
    EXPECT_EQ(1u, events.messagesOf(75019).size());
    session->kill("k", true, nullptr);
    EXPECT_EQ(code(0x89007d15), raisedBy([&] { session->suspend("s"); }).code);
    EXPECT_EQ(code(0x89007d15), raisedBy([&] { session->resume("r"); }).code);
}

TEST_F(SessionControlTest, SuspendSetsEveryBoundInstanceBackToSequenceZero) {
    Request request;
    request.type = "Control";
    session = create(request);
    session->init();
    Ref<FakeTep> active(new FakeTep("a", "h1", 1)), leaving(new FakeTep("b", "h2", 2)),
        idle(new FakeTep("c", "h3", 3)), waiting(new FakeTep("d", "h4", 4));
    for (const Ref<FakeTep>& tep : {active, leaving, idle, waiting}) tep->contextSeqNum = 3;
    SSNTestAccess::bindActive(*session, Ref<IVorTep>(active.get()));
    SSNTestAccess::bindActive(*session, Ref<IVorTep>(leaving.get()));
    SSNTestAccess::bindIdle(*session, Ref<IVorTep>(idle.get()));
    SSNTestAccess::bindWaiting(*session, Ref<IVorTep>(waiting.get()));
    leaving->suspendResult = code(0x890084ed);
    session->suspend("s");
    EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{1, 70}}), active->suspends);
    EXPECT_EQ((std::vector<std::string>{"a"}), SSNTestAccess::active(*session)) << "b left the session";
    for (const Ref<FakeTep>& tep : {active, leaving, idle, waiting}) EXPECT_EQ(0, tep->contextSeqNum);
}

TEST_F(SessionControlTest, RecoverableSessionsAreJournaledOnSuspendAndResume) {
    Request request;
    request.type = "Durable";
    session = create(request);
    session->init();
    const size_t before = arm->journal->writes.size();
    session->suspend("s");
    session->resume("r");
    ASSERT_EQ(before + 2, arm->journal->writes.size());
    EXPECT_TRUE(arm->journal->writes.back().atBack);
}

TEST_F(SessionControlTest, WhichSessionsGoToTheHistory) {
    const struct {
        const char* type;
        bool aborted;
        bool wanted;
    } cases[] = {
        {"HistoryNone", true, false}, {"HistoryNone", false, false}, {"HistoryAll", false, true},
        {"HistoryAll", true, true},   {"Control", true, true},       {"Control", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.aborted ? " aborted" : " closed"));
        Request request;
        request.type = c.type;
        session = create(request);
        session->init();
        sessiontest::RecordingHistoryLogger* rows = new sessiontest::RecordingHistoryLogger();
        arm->history.setLogger("session", Ref<IHistoryLogger>(rows));
        if (c.aborted)
            session->kill("k", true, nullptr);
        else
            session->close();
        EXPECT_EQ(c.wanted ? 1u : 0u, rows->rows.size());
    }
}

TEST_F(SessionControlTest, CleanupCancelsWhatIsLeft) {
    startTwoTasks();
    SSNTestAccess::addDone(*session, sessiontest::makeTask(session.get(), 7, TaskDone));
    const int32_t canceledBefore = session->getNumCanceled();
    session->close();
    EXPECT_EQ(0, session->getNumQueued());
    EXPECT_EQ(0u, SSNTestAccess::doneCount(*session));
    EXPECT_EQ(canceledBefore + 2, session->getNumCanceled());
    EXPECT_EQ(0, session->getNumRunning());
    for (const Ref<ITask>& task : tep->tasks) EXPECT_EQ(TaskCanceled, task->getState());
    EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{1, 400}}), tep->cancels);
    EXPECT_TRUE(SSNTestAccess::pendingIds(*session).empty());
}

TEST_F(SessionControlTest, CleanupHandsTheStatisticsToTheResourceManager) {
    session = create();
    session->init();
    SSNTestAccess::setCounts(*session, 0, 2, 0, 3);
    session->close();
    EXPECT_EQ(3, arm->doneTasks);
    EXPECT_EQ(2, arm->errorTasks);
    EXPECT_EQ(1u, arm->peaks.size());
}

TEST_F(SessionControlTest, AttributesSayWhetherTheSessionIsRecoverable) {
    for (const char* type : {"Plain", "Durable"}) {
        Request request;
        request.type = type;
        session = create(request);
        AttributeList attributes;
        session->getAttributes(attributes);
        EXPECT_EQ((Pairs{{"recoverable", std::string(type) == "Durable" ? "true" : "false"}}),
                  sessiontest::pairsOf(attributes));
    }
}

}  // namespace
