#include "servers/ork/history/HistorySchema.h"

#include "servers/ork/history/HistoryErrors.h"
#include "base/VorException.h"

#include <string>

namespace {

HistorySchema::ColumnList operator+(HistorySchema::ColumnList list, const HistorySchema::ColumnList& added) {
    list.insert(list.end(), added.begin(), added.end());
    return list;
}

ACE_CString keyOf(const ACE_CString& table, int32_t version) {
    return table + std::to_string(version).c_str();
}

}  // namespace

HistorySchema* HistorySchema::instance() {
    static HistorySchema schema;
    return &schema;
}

HistorySchema::HistorySchema() {
    // Each version appends its fields to the one before, which the answer
    // conversion relies on: no list starts with a field another lacks.
    const ColumnList task1 = {"taskId",        "sessionId",     "appName", "state",   "submitTime",
                              "submitTimeUsec", "startTime",    "startTimeUsec", "endTime", "endTimeUsec",
                              "runHost",       "inputMsgSize",  "outputMsgSize", "siPid",   "rerunCount"};
    const ColumnList task2 = task1 + ColumnList{"taskTag"};
    const ColumnList task3 = task2 + ColumnList{"lastFailureReason", "comment"};
    const ColumnList session1 = {"sessionId",      "sessionName", "appName",    "consumer",
                                 "priority",       "state",       "pendTasks",  "runTasks",
                                 "doneTasks",      "errTasks",    "cancelTasks", "numInstances",
                                 "userName",       "comment",     "failIfTaskFail", "recoverable",
                                 "sessionType",    "createTime",  "endTime",    "lastTaskErrorTime",
                                 "retryLimit",     "service",     "persistSessionHistory", "persistTaskHistory",
                                 "sessionTag"};
    const ColumnList session2 =
        session1 + ColumnList{"sessionRetryLimit", "totNumRerunTask",  "totTaskRerunTime", "totRunTime",
                              "totInputMsgSize",   "totOutputMsgSize", "commonDataSize",   "totTaskWaitTime"};
    const ColumnList session3 = session2 + ColumnList{"hostPidPairs"};
    fileColumns_ = {{"task1", task1},       {"task2", task2},       {"task3", task3},
                    {"session1", session1}, {"session2", session2}, {"session3", session3}};
    // A query shows a task's fields without the session and application it
    // was asked for; a session's as they are written.
    for (const auto& entry : fileColumns_) {
        ColumnList shown;
        for (const ACE_CString& column : entry.second)
            if (entry.first.find("task") != 0 || (column != "sessionId" && column != "appName"))
                shown.push_back(column);
        queryColumns_[entry.first] = shown;
    }

    DefaultValueMap& session = defaultValues_["session"];
    for (const char* zero : {"sessionRetryLimit", "totNumRerunTask", "totTaskRerunTime", "totRunTime",
                             "totInputMsgSize", "totOutputMsgSize", "commonDataSize", "totTaskWaitTime"})
        session[zero] = "0";
    session["hostPidPairs"] = "";
    // "lastFailureReason" has no default.
    DefaultValueMap& task = defaultValues_["task"];
    task["taskTag"] = "";
    task["comment"] = "";
}

void HistorySchema::getTableNames(std::set<ACE_CString>& names) const {
    names.insert("session");
    names.insert("task");
}

const HistorySchema::ColumnList& HistorySchema::getColumns(const ACE_CString& table, int32_t version) const {
    return listOf(fileColumns_, table, version);
}

const HistorySchema::ColumnList& HistorySchema::getQueryColumns(const ACE_CString& table, int32_t version) const {
    return listOf(queryColumns_, table, version);
}

const HistorySchema::ColumnList& HistorySchema::listOf(const std::map<ACE_CString, ColumnList>& lists,
                                                       const ACE_CString& table, int32_t version) const {
    const ACE_CString key = keyOf(table, version);
    const auto found = lists.find(key);
    if (found == lists.end())
        vor::throwError(history::SCHEMA_KEY_UNKNOWN, "", vor::location("HistoryDataSchema", __LINE__),
                        {key});
    return found->second;
}

const HistorySchema::DefaultValueMap& HistorySchema::getDefaultValues(const ACE_CString& table) const {
    const auto found = defaultValues_.find(table);
    if (found == defaultValues_.end())
        vor::throwError(history::SCHEMA_KEY_UNKNOWN, "", vor::location("HistoryDataSchema", __LINE__),
                        {table + "defaut value map"});
    return found->second;
}
