#include "testing/ErrorExpectations.h"
#include "servers/ork/tests/SessionFixture.h"

#include <ace/OS_NS_sys_time.h>

namespace {

using sessiontest::deliver;
using sessiontest::FakeTep;
using sessiontest::submit;

typedef std::vector<std::string> Ids;

// A session of the type "Batch" with its first task running on t1 and t2
// idle; a second task waits in the queue.
class SessionTakeBackTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        running = new FakeTep("t1", "h1", 1);
        idle = new FakeTep("t2", "h2", 2);
        Request request;
        request.type = "Batch";
        session = create(request, 5);
        ASSERT_EQ(1u, submit(session.get()));
        ASSERT_TRUE(session->addResource(running.get(), false));
        ASSERT_EQ(2u, submit(session.get()));
        SSNTestAccess::bindIdle(*session, idle.get());
        ASSERT_EQ(0, session->getTask(1, task));
        ASSERT_EQ(TaskRunning, task->getState());
    }

    int64_t runSeconds() {
        SessionInfo info;
        EXPECT_TRUE(session->getSessionInfo(nullptr, info));
        return info.totRunTime;
    }

    Ref<SSN> session;
    Ref<FakeTep> running;
    Ref<FakeTep> idle;
    Ref<ITask> task;
};

TEST_F(SessionTakeBackTest, ASuspendedTaskGoesBackToTheFrontAndRunsAgainAtOnceInAnOpenSession) {
    const struct {
        const char* name;
        int32_t state;
        // The task's state afterwards, where it runs, and the queue.
        TaskState taskState;
        Ids active;
        std::vector<VorTaskId> pending;
        int32_t numRunning;
    } cases[] = {
        {"Open", SessionOpen, TaskRunning, {"t2"}, {2}, 1},
        {"Suspended", SessionSuspended, TaskPending, {}, {1, 2}, 0},
        {"Closed", SessionClosed, TaskRunning, {"t1"}, {2}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        SSNTestAccess::setState(*session, c.state);
        session->onSuspendTask(running.get(), task);
        EXPECT_EQ(c.taskState, task->getState());
        EXPECT_EQ(c.active, SSNTestAccess::active(*session));
        EXPECT_EQ(c.pending, SSNTestAccess::pendingIds(*session));
        EXPECT_EQ(c.numRunning, session->getNumRunning());
        // Put back without the rerun mark: the next run is not a rerun.
        EXPECT_EQ(0u, task->getRerunCount());
        const bool again = c.state == SessionOpen;
        EXPECT_EQ(again ? 1u : 0u, idle->sent.size());
        if (again) {
            EXPECT_EQ(1u, idle->sent[0].second);
        }
    }
}

TEST_F(SessionTakeBackTest, ASuspensionWithoutARunningTaskOnlyFreesTheInstanceManager) {
    deliver(session.get(), running, task, WORKLOAD_SUCCEED);
    ASSERT_EQ(TaskDone, task->getState());
    for (const Ref<ITask>& reported : {task, Ref<ITask>()}) {
        SSNTestAccess::bindActive(*session, running.get());
        session->onSuspendTask(running.get(), reported);
        EXPECT_EQ(Ids{}, SSNTestAccess::active(*session));
        EXPECT_EQ(TaskDone, task->getState());
        EXPECT_EQ(std::vector<VorTaskId>{2}, SSNTestAccess::pendingIds(*session));
        EXPECT_EQ(0, session->getNumRunning());
    }
    EXPECT_EQ(code(0x890084d1), raisedBy([&] { session->onSuspendTask(Ref<IVorTep>(), task); }).code);
}

TEST_F(SessionTakeBackTest, TheTimeATaskRanCountsAsRunTime) {
    const struct {
        const char* name;
        ACE_Time_Value started;
        int64_t atLeast;
        int64_t below;
    } cases[] = {
        {"never started", ACE_Time_Value::zero, 0, 1},
        {"ran ten seconds", ACE_OS::gettimeofday() - ACE_Time_Value(10), 10, 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        SSNTestAccess::setState(*session, SessionSuspended);
        task->setStartTime(c.started);
        session->requeueTask(task);
        EXPECT_GE(runSeconds(), c.atLeast);
        EXPECT_LT(runSeconds(), c.below);
        EXPECT_EQ(TaskPending, task->getState());
        EXPECT_EQ((std::vector<VorTaskId>{1, 2}), SSNTestAccess::pendingIds(*session));
        EXPECT_EQ(0, session->getNumRunning());
    }
}

TEST_F(SessionTakeBackTest, ATakenBackTaskRunsAgainAtOnceOnAnIdleInstanceManager) {
    session->requeueTask(task);
    EXPECT_EQ(TaskRunning, task->getState());
    ASSERT_EQ(1u, idle->sent.size());
    EXPECT_EQ(1u, idle->sent[0].second);
    EXPECT_EQ(0u, task->getRerunCount());
    EXPECT_EQ(1, session->getNumRunning());
}

}  // namespace
