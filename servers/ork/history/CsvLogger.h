#ifndef SERVERS_ORK_HISTORY_CSVLOGGER_H
#define SERVERS_ORK_HISTORY_CSVLOGGER_H

#include "servers/ork/history/IHistoryLogger.h"
#include "servers/ork/history/IPerfLogger.h"

#include <functional>
#include <memory>

// Makes the record writer of a table; the argument is not used. The caller
// holds the result in a Ref.
IHistoryLogger* createHistoryLogger(const ACE_CString& unused);

// Tests install their own record-writer maker; null brings back CsvLogger.
typedef std::function<IHistoryLogger*()> HistoryLoggerMaker;
void setHistoryLoggerMaker(HistoryLoggerMaker maker);

// Turns a row into one line of the table's history file: every column of the
// list in order, each value in double quotes with inner double quotes doubled
// (a missing column gives ""), separated by the file writer's delimiter and
// ended by one line feed, written in one piece. Used by one thread at a
// time; nothing is thrown: a failure is logged at ERROR level, kept as the
// thread's last error and its code returned.
class CsvLogger : public IHistoryLogger {
public:
    CsvLogger() = default;
    ~CsvLogger() override;

    int32_t init(const Ref<IHistoryConfig>& settings, const ACE_CString& tableName,
                 const std::vector<ACE_CString>& columns) override;
    int32_t fini() override;
    int32_t sync() override;
    int32_t log(const HistoryRecord& record) override;
    int32_t reset() override;

    // The line of a row (exposed for the file format's tests).
    static ACE_CString lineOf(const HistoryRecord& record, const std::vector<ACE_CString>& columns, char delimiter);

private:
    // init's steps up to the periodic check; the writer is kept only when
    // all of them succeed.
    void makeWriter();
    // The failure of log and sync when no file writer could be made.
    [[noreturn]] void noWriter(long line) const;

    Ref<IHistoryConfig> settings_;
    ACE_CString tableName_;
    std::vector<ACE_CString> columns_;
    char delimiter_ = ',';
    std::unique_ptr<IPerfLogger> writer_;
};

#endif
