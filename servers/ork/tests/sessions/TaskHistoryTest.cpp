// A task's row of the "task" history table and its information records for
// the administration queries.
#include "servers/ork/tests/TaskDoubles.h"

#include "common/filter/IVorFilter.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using tasktest::FakeSession;
using tasktest::submitTask;

// Keeps the rows it is given; answers with the code it is set to.
class RecordingLogger : public IHistoryLogger {
public:
    // Copies the columns into a map, so the order of the columns does not matter to the tests. The
    // row is kept even when the logger is set to fail, and a negative result also raises a last
    // error with the same code.
    int32_t log(const HistoryRecord& record) override {
        std::map<std::string, std::string> row;
        for (const auto& column : record) row[column.first.c_str()] = column.second.c_str();
        rows.push_back(row);
        if (result < 0) vor::setLastError(new VorErrorInfo(result, "Logger:1", "", "", vor::ArgList()));
        return result;
    }
    std::vector<std::map<std::string, std::string>> rows;
    int32_t result = 0;
};

class TaskHistoryTest : public ::testing::Test {
protected:
    // takeLastError passes ownership to the caller, so the error is deleted here and cannot leak
    // into the next test. Deleting null, when there was no error, does nothing.
    void TearDown() override { delete vor::takeLastError(); }

    Ref<FakeSession> session{new FakeSession(3, false)};
    Ref<RecordingLogger> logger{new RecordingLogger()};
};

TEST_F(TaskHistoryTest, ATaskThatNeverRanIsWrittenWithItsEmptyTimesAndIds) {
    // The id is larger than 2147483647, the largest signed 32-bit value. Formatted as signed it
    // would come out as -1294967296 instead of 3000000000.
    Ref<Task> task = submitTask(Ref<ISSN>(session.get()), 3000000000u, "abc", 0, {{"taskTag", "T"}});
    TaskTestAccess::setSubmitTime(*task, ACE_Time_Value(1700000000, 25));
    task->setLastFailureReason("none yet");
    ASSERT_EQ(0, task->onLogHistory(Ref<IHistoryLogger>(logger.get())));
    ASSERT_EQ(1u, logger->rows.size());
    // The whole row is compared, so a missing or an additional column fails the test too. For a
    // task that never ran the start and end times are 0, the host is empty, and the output size
    // and siPid are -1.
    const std::map<std::string, std::string> expected = {
        {"taskId", "3000000000"},   {"sessionId", "3"},        {"appName", "app1"},
        {"state", "Pending"},       {"submitTime", "1700000000"}, {"submitTimeUsec", "25"},
        {"startTime", "0"},         {"startTimeUsec", "0"},    {"endTime", "0"},
        {"endTimeUsec", "0"},       {"runHost", ""},           {"inputMsgSize", "3"},
        {"outputMsgSize", "-1"},    {"siPid", "-1"},           {"rerunCount", "0"},
        {"taskTag", "T"},           {"lastFailureReason", "none yet"}, {"comment", ""}};
    EXPECT_EQ(expected, logger->rows[0]);

    ACE_CString table;
    EXPECT_EQ(0, task->getHistoryTableName(table));
    EXPECT_STREQ("task", table.c_str());
}

TEST_F(TaskHistoryTest, TheLoggersFailureIsTheResult) {
    // The top bit of the constant is set, so the cast gives a negative number, which is what makes
    // the logger raise its error.
    const int32_t FAILED = static_cast<int32_t>(0x8f013887);
    logger->result = FAILED;
    Ref<Task> task = submitTask(Ref<ISSN>(session.get()), 1, "abc");
    EXPECT_EQ(FAILED, task->onLogHistory(Ref<IHistoryLogger>(logger.get())));
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    ASSERT_TRUE(error);
    EXPECT_EQ(FAILED, error->getCode());
}

// A filter is given back with release() instead of delete. unique_ptr does not call its deleter
// for null, so an empty Filter can stand for "no filter".
struct FilterDeleter {
    void operator()(IVorFilter* filter) const { filter->release(); }
};
typedef std::unique_ptr<IVorFilter, FilterDeleter> Filter;

// Compiled as the administration does: text compared without case.
Filter compiled(const char* condition) {
    Filter filter(createFilter(1));
    filter->compile(condition);
    return filter;
}

TEST_F(TaskHistoryTest, TheFilterChoosesTheTasksThatGetARecord) {
    // Task 1 Done with tag "TagA", 2 Pending with tag "taga", 3000000000 Done without tag.
    std::vector<Ref<Task>> tasks = {submitTask(Ref<ISSN>(session.get()), 1, "a", 0, {{"taskTag", "TagA"}}),
                                    submitTask(Ref<ISSN>(session.get()), 2, "b", 0, {{"taskTag", "taga"}}),
                                    submitTask(Ref<ISSN>(session.get()), 3000000000u, "c")};
    // Tasks 1 and 3000000000 pass through Running to Done; the one at index 1 is left Pending.
    for (size_t i : {0, 2}) {
        tasks[i]->setState(TaskRunning);
        tasks[i]->setState(TaskDone);
    }
    // The state matches whatever its case, so "done" finds the Done tasks. The tag keeps its case:
    // "TagA" lists task 1 but not task 2, whose tag is "taga".
    struct Case {
        const char* condition;  // null: no filter
        std::vector<VorTaskId> listed;
    } cases[] = {
        {nullptr, {1, 2, 3000000000u}},
        {"state = \"Done\"", {1, 3000000000u}},
        {"state = \"done\"", {1, 3000000000u}},
        {"taskTag = \"TagA\"", {1}},
        {"taskId = \"3000000000\" and appName = \"app1\" and sessionId = \"3\"", {3000000000u}},
    };
    for (const Case& c : cases) {
        Filter filter = c.condition ? compiled(c.condition) : Filter();
        TaskInfoList records;
        // Each call appends at most one record to the same list, so the listed ids come in the
        // order of the tasks vector.
        for (const Ref<Task>& task : tasks) task->getTaskInfo(filter.get(), records);
        std::vector<VorTaskId> listed;
        for (const TaskInfo& record : records) listed.push_back(record.taskId);
        EXPECT_EQ(c.listed, listed) << (c.condition ? c.condition : "no filter");
    }

    // The record of a listed task.
    TaskInfoList records;
    tasks[0]->setSiPid(77);
    tasks[0]->getTaskInfo(nullptr, records);
    ASSERT_EQ(1u, records.size());
    EXPECT_STREQ("Done", records[0].state.c_str());
    EXPECT_STREQ("TagA", records[0].taskTag.c_str());
    EXPECT_EQ(77, records[0].siPid);
    EXPECT_EQ(1, records[0].inputMsgSize);
}

TEST_F(TaskHistoryTest, AFailingEvaluationPassesToTheCaller) {
    Filter filter = compiled("owner = \"x\"");
    Ref<Task> task = submitTask(Ref<ISSN>(session.get()), 1, "a");
    TaskInfoList records;
    // The condition names a field the task cannot answer for. The exception leaves getTaskInfo
    // before anything is appended, so the caller's list stays empty.
    EXPECT_THROW(task->getTaskInfo(filter.get(), records), CVorFilterErrorInfo);
    EXPECT_TRUE(records.empty());
}

}  // namespace
