/*
 * Checks what a session reports about itself and its tasks: the task lists it returns for a filter
 * and a maximum, the session record, the count of instances by host, and the bookkeeping when a
 * task is dispatched or put back. The tests place tasks, counts and fake instances straight into a
 * session through SSNTestAccess, so no real dispatching has to happen first. They then ask the
 * session for its records and compare ids, texts and error codes. Order matters in the lists, so
 * ids are compared as sequences and not as sets.
 */
#include "testing/ErrorExpectations.h"
#include "testing/Eventually.h"
#include "common/filter/IVorFilter.h"
#include "testing/LogCollector.h"
#include "servers/ork/tests/SessionFixture.h"

#include <ace/OS_NS_sys_time.h>

#include <memory>

namespace {

using sessiontest::FakeTep;
using sessiontest::makeTask;
using testing_util::LogCollector;

// Gives the filter back through its own release() instead of delete. unique_ptr skips the deleter
// for a null pointer, so an empty Filter is a valid way to say "no filter".
struct FilterDeleter {
    void operator()(IVorFilter* filter) const { filter->release(); }
};
typedef std::unique_ptr<IVorFilter, FilterDeleter> Filter;

// A filter as the administration compiles a query's WHERE part (values compared without case).
Filter compiled(const char* condition) {
    Filter filter(createFilter(1));
    filter->compile(condition);
    return filter;
}

// Keeps the order of the records, so a comparison of ids also checks the order in which the
// session lists its tasks.
std::vector<VorTaskId> idsOf(const TaskInfoList& records) {
    std::vector<VorTaskId> ids;
    for (const TaskInfo& record : records) ids.push_back(record.taskId);
    return ids;
}

// Done 1, Error 2, Done 3, Canceled 4, Done 5 wait for confirmation; 6 runs
// and 7 was canceled at instance t1; 8 and 9 are pending.
class TaskQueryTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        session = create();
        // Indexed by id - 1 below, so the position in this array fixes the state of the ids 1 to
        // 5.
        const TaskState finished[] = {TaskDone, TaskError, TaskDone, TaskCanceled, TaskDone};
        for (VorTaskId id = 1; id <= 5; ++id)
            SSNTestAccess::addDone(*session, makeTask(session.get(), id, finished[id - 1]));
        tep->tasks = {makeTask(session.get(), 6, TaskRunning), makeTask(session.get(), 7, TaskCanceled)};
        SSNTestAccess::bindActive(*session, tep.get());
        SSNTestAccess::queue(*session, makeTask(session.get(), 8));
        SSNTestAccess::queue(*session, makeTask(session.get(), 9));
    }
    // A null condition yields an empty Filter, and the session then gets a null filter pointer.
    // The filter is a local that lives until the records have been collected. Errors raised by the
    // session pass through to the caller, which the failure tests rely on.
    std::vector<VorTaskId> query(const char* condition, int32_t maxCount) {
        Filter filter = condition ? compiled(condition) : Filter();
        TaskInfoList records;
        session->getTaskInfo(filter.get(), maxCount, records);
        return idsOf(records);
    }

    Ref<SSN> session;
    Ref<FakeTep> tep{new FakeTep("t1", "h1", 4711)};
};

// Without a filter the order is done, error, canceled, running, pending, and the maximum cuts that
// sequence: 4 gives 1, 3, 5, 2. A maximum of 7 still ends at task 6, while 100 goes on to the
// pending 8 and 9. Task 7, canceled at its instance, is in none of the lists. State names match
// without regard to case, and a query for a task id finds its task even with a maximum of 0.
TEST_F(TaskQueryTest, TasksAreListedByStateUpToTheMaximum) {
    typedef std::vector<VorTaskId> Ids;
    const struct {
        const char* condition;
        int32_t maxCount;
        Ids ids;
    } cases[] = {
        {nullptr, 3, {1, 3, 5}},
        {nullptr, 4, {1, 3, 5, 2}},
        {nullptr, 0, {}},
        {nullptr, 7, {1, 3, 5, 2, 4, 6}},
        {nullptr, 100, {1, 3, 5, 2, 4, 6, 8, 9}},
        {"appName = \"app1\"", 100, {1, 3, 5, 2, 4, 6, 8, 9}},
        {"state = \"CANCELED\"", 100, {4}},
        {"state = \"Unknown\" or sessionId = \"1\"", 100, {4}},
        {"state = \"pending\"", 1, {8}},
        {"state = \"Running\"", 100, {6}},
        {"state = \"done\"", 2, {1, 3}},
        {"state = \"Error\"", 100, {2}},
        {"taskId = \"3\"", 0, {3}},
        {"taskId = \"6\"", 100, {6}},
        {"taskId = \"9\"", 100, {9}},
    };
    for (const auto& c : cases) {
        // Names the condition and the maximum in a failure message, as the rows share the one
        // expectation below.
        SCOPED_TRACE(std::string(c.condition ? c.condition : "no filter") + ", maximum " + std::to_string(c.maxCount));
        EXPECT_EQ(c.ids, query(c.condition, c.maxCount));
    }
}

TEST_F(TaskQueryTest, ATaskIdTheSessionDoesNotHoldFails) {
    // The arguments of the error are the wanted task id and the session's id, here 42 and 1.
    RaisedError unknown = raisedBy([&] { query("taskId = \"42\"", 10); });
    EXPECT_EQ(code(0x89007d23), unknown.code);
    EXPECT_EQ((std::vector<std::string>{"42", "1"}), unknown.arguments);
    // Id 0 is refused as out of range, with a code of its own. The arguments are the value and the
    // limits 1 and 4294967295, the largest unsigned 32-bit number.
    RaisedError zero = raisedBy([&] { query("taskId = \"0\"", 10); });
    EXPECT_EQ(code(0x89007d13), zero.code);
    EXPECT_EQ((std::vector<std::string>{"0", "1", "4294967295"}), zero.arguments);
}

TEST_F(TaskQueryTest, AMissingTaskAtAnInstanceFailsTheQueries) {
    // The instance was bound in SetUp and is shared with the session, so the null task added here
    // is seen by both queries below.
    tep->tasks.push_back(Ref<ITask>());
    // Collecting at the root logger catches the assertion text whichever logger writes it.
    LogCollector root(log4cxx::Logger::getRootLogger());
    EXPECT_EQ(code(0x89007d17), raisedBy([&] { query(nullptr, 100); }).code);
    SessionInfo info;
    EXPECT_EQ(code(0x89007d17), raisedBy([&] { session->getSessionInfo(nullptr, info); }).code);
    const std::vector<std::string> asserted = root.messagesAt("ERROR");
    // One assertion for each of the two queries. ASSERT stops the test before asserted[0] is read
    // from an empty list.
    ASSERT_EQ(2u, asserted.size());
    // rfind with position 0 can only match at the start, so this compares the beginning of the
    // text and leaves the source line number open.
    EXPECT_EQ(0u, asserted[0].rfind("VOR_ASSERT: <task != 0> failed File: OrkSession Line: ", 0)) << asserted[0];
}

TEST_F(SessionFixture, TheSessionRecordReportsTheSessionAndItsTypes) {
    Request request;
    request.attributes = {{"submissionUser", "u1"}, {"sessionTag", "tag1"}, {"sessionPriority", "17"}};
    request.commonData = "common data";
    Ref<SSN> session = create(request, 12);
    // The values differ so that mixed-up counters show: 2 comes back as errors, 3 as canceled and
    // 4 as done.
    SSNTestAccess::setCounts(*session, 1, 2, 3, 4);
    SSNTestAccess::queue(*session, makeTask(session.get(), 20));
    SSNTestAccess::addFailedTep(*session, "h1", "1");
    SSNTestAccess::addFailedTep(*session, "h2", "2");
    // A task started five seconds ago counts towards the run time.
    Ref<ITask> running = makeTask(session.get(), 21, TaskRunning);
    running->setStartTime(ACE_OS::gettimeofday() - ACE_Time_Value(5));
    Ref<FakeTep> active(new FakeTep("t1", "h1", 1));
    active->tasks = {running};
    SSNTestAccess::bindActive(*session, active.get());
    SSNTestAccess::bindIdle(*session, new FakeTep("t2", "h2", 2));

    // Must exist before getSessionInfo is called, since the statistics line checked at the end is
    // written during that call.
    LogCollector log("ork.orkcore.SSN");
    SessionInfo info;
    ASSERT_TRUE(session->getSessionInfo(nullptr, info));
    EXPECT_EQ(12u, info.sessionId);
    EXPECT_STREQ("Open", info.state.c_str());
    EXPECT_EQ(17u, info.priority);
    EXPECT_EQ(1u, info.pendTasks);
    EXPECT_EQ(1u, info.runTasks);
    EXPECT_EQ(4u, info.doneTasks);
    EXPECT_EQ(2u, info.errTasks);
    EXPECT_EQ(3u, info.cancelTasks);
    EXPECT_NE(0, info.createTime);
    EXPECT_EQ(0, info.endTime);
    // One active and one idle instance. The two failed ones added above are not counted; they
    // appear in hostPidPairs.
    EXPECT_EQ(2, info.numInstances);
    EXPECT_STREQ("s1", info.sessionName.c_str());
    EXPECT_STREQ("app1", info.appName.c_str());
    EXPECT_STREQ("/c1", info.consumer.c_str());
    EXPECT_STREQ("", info.fromHost.c_str());
    EXPECT_STREQ("u1", info.userName.c_str());
    EXPECT_STREQ("S", info.service.c_str());
    EXPECT_EQ(4, info.retryLimit);
    EXPECT_TRUE(info.failIfTaskFail);
    EXPECT_FALSE(info.recoverable);
    EXPECT_STREQ("all", info.persistSessionHistory.c_str());
    EXPECT_STREQ("error", info.persistTaskHistory.c_str());
    EXPECT_STREQ("Plain", info.sessionType.c_str());
    EXPECT_STREQ("tag1", info.sessionTag.c_str());
    EXPECT_EQ(6, info.sessionRetryLimit);
    EXPECT_EQ(5, info.totRunTime);
    // The length of "common data" in characters.
    EXPECT_EQ(11u, info.commonDataSize);
    // The failed instance added last comes first.
    EXPECT_STREQ("h2|2;h1|1;", info.hostPidPairs.c_str());
    EXPECT_TRUE(log.contains("DEBUG", "SSN::dump stats: SSN Id: <12> state: <Open> numPendig: <1> numRunning: <1> "
                                      "numDoneNotConfirmed:  <0> numDone:  <4> numCancel: <3> numError: <2> Idle: <1> "
                                      "Active: <1> Waiting: <0> Total: <2>"));
}

// The record's instances by host: those working for the session busy, those
// bound with nothing to do or waiting for their context idle, in host order.
TEST_F(SessionFixture, TheSessionRecordGivesItsInstancesByHostBusyAndIdle) {
    Ref<SSN> session = create();
    // The same record is filled twice, so the second call also has to replace the empty host text
    // of the first.
    SessionInfo info;
    ASSERT_TRUE(session->getSessionInfo(nullptr, info));
    EXPECT_STREQ("", info.instanceHosts.c_str()) << "none bound";
    SSNTestAccess::bindActive(*session, new FakeTep("t1", "h2", 1));
    SSNTestAccess::bindActive(*session, new FakeTep("t2", "h1", 2));
    SSNTestAccess::bindIdle(*session, new FakeTep("t3", "h1", 3));
    SSNTestAccess::bindWaiting(*session, new FakeTep("t4", "h1", 4));
    SSNTestAccess::bindIdle(*session, new FakeTep("t5", "h3", 5));
    ASSERT_TRUE(session->getSessionInfo(nullptr, info));
    EXPECT_EQ(5, info.numInstances);
    // Each entry is host|busy|idle. h1 has t2 busy, and t3 idle plus t4 waiting make 2; h3 has the
    // idle t5 alone. h2 was bound first but sorts after h1.
    EXPECT_STREQ("h1|1|2;h2|1|0;h3|0|1;", info.instanceHosts.c_str());
}

// The filter sees the session's values; its tag compares with its case even
// where the query ignores case.
TEST_F(SessionFixture, ASessionFilterSelectsByTheSessionsValues) {
    Request request;
    request.attributes = {{"submissionUser", "u1"}, {"sessionTag", "tag1"}};
    Ref<SSN> session = create(request, 5);
    const struct {
        const char* condition;
        bool selected;
    } cases[] = {
        {"state = \"Closed\"", false},   {"state = \"open\"", true},       {"sessionId = \"5\"", true},
        {"appName = \"APP1\"", true},    {"userName = \"u2\"", false},     {"sessionTag = \"tag1\"", true},
        {"sessionTag = \"TAG1\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        Filter filter = compiled(c.condition);
        SessionInfo info;
        // Marker values that no session here has. When the filter refuses the session they must
        // still be there, which shows that the record was left alone.
        info.sessionId = 999;
        info.state = "untouched";
        EXPECT_EQ(c.selected, session->getSessionInfo(filter.get(), info));
        EXPECT_EQ(c.selected ? 5u : 999u, info.sessionId);
        EXPECT_STREQ(c.selected ? "Open" : "untouched", info.state.c_str());
    }
}

// A task put back and started again counts one rerun (only when it carries
// the mark of a rerun); its wait time ends at its first start.
TEST_F(SessionFixture, DispatchKeepsTheRerunAndWaitBookkeeping) {
    Ref<SSN> session = create();
    Ref<ITask> task = makeTask(session.get(), 1);
    SSNTestAccess::queue(*session, task);
    Ref<FakeTep> tep(new FakeTep("t1", "h1", 4711));
    const ACE_Time_Value submitted = task->getSubmitTime();
    // Waits until the clock has moved past the submit time. Without it a dispatch within the same
    // clock tick could give a wait time of zero and fail the check below.
    ASSERT_TRUE(testing_util::eventually([&] { return ACE_OS::gettimeofday() > submitted; }));

    LogCollector audit("workload");
    session->onTaskDispatched(task, tep.get());
    EXPECT_EQ(TaskRunning, task->getState());
    EXPECT_EQ(std::vector<std::string>{"S"}, tep->askedServices);
    TaskInfoList records;
    task->getTaskInfo(nullptr, records);
    EXPECT_EQ(4711, records.at(0).siPid);
    EXPECT_STREQ("h1", records.at(0).runHost.c_str());
    EXPECT_EQ(std::vector<std::string>{"Task 1 of session 1 of application app1 started on host h1."},
              audit.messagesAt("DEBUG"));
    // Kept for the end of the test: two more dispatches must not add to it.
    const ACE_Time_Value waited = SSNTestAccess::pendingTime(*session);
    EXPECT_GT(waited, ACE_Time_Value::zero);

    task->setRerunPending(true);  // as a failed run puts it back
    session->requeueTask(task);
    EXPECT_EQ(TaskPending, task->getState());
    session->onTaskDispatched(task, tep.get());
    // Put back without the mark (a suspension): no rerun.
    session->requeueTask(task);
    session->onTaskDispatched(task, tep.get());

    SessionInfo info;
    ASSERT_TRUE(session->getSessionInfo(nullptr, info));
    // Three dispatches, but one rerun, because the mark was set before the first return to the
    // queue and not before the second.
    EXPECT_EQ(1, info.totNumRerunTask);
    EXPECT_EQ(1u, task->getRerunCount());
    EXPECT_EQ(waited, SSNTestAccess::pendingTime(*session));

    // A missing task and a missing instance are refused with different codes.
    RaisedError noTask = raisedBy([&] { session->onTaskDispatched(Ref<ITask>(), tep.get()); });
    EXPECT_EQ(code(0x89007d17), noTask.code);
    RaisedError noInstance = raisedBy([&] { session->onTaskDispatched(task, Ref<IVorTep>()); });
    EXPECT_EQ(code(0x890084d1), noInstance.code);
}

TEST_F(SessionFixture, TaskHistoryFollowsTheSessionTypesSetting) {
    // The type alone decides: the same done and failed tasks are logged or not depending on the
    // session type. "Plain" logs failed tasks but not done ones, in line with the "error" setting
    // its session record shows.
    const struct {
        const char* type;
        bool done;
        bool error;
    } cases[] = {{"NoTaskHistory", false, false}, {"AllTaskHistory", true, true}, {"Plain", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Request request;
        request.type = c.type;
        Ref<SSN> session = create(request);
        EXPECT_EQ(c.done, session->isTaskHistoryLogged(makeTask(session.get(), 1, TaskDone)));
        EXPECT_EQ(c.error, session->isTaskHistoryLogged(makeTask(session.get(), 2, TaskError)));
    }
}

}  // namespace
