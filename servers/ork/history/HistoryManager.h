#ifndef SERVERS_ORK_HISTORY_HISTORYMANAGER_H
#define SERVERS_ORK_HISTORY_HISTORYMANAGER_H

#include "IHistoricable.h"
#include "IHistoryConfig.h"

#include <ace/SString.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <set>

// The history writer of one application. In this form it has no worker and
// no files: queueRequest writes the item's row at once, on the caller's
// thread, through the logger given for the item's table; a table without a
// logger drops the row.
class HistoryManager {
public:
    HistoryManager() = default;
    virtual ~HistoryManager() = default;
    HistoryManager(const HistoryManager&) = delete;
    HistoryManager& operator=(const HistoryManager&) = delete;

    // The application, its history settings and the tables it writes. This
    // form keeps them; recover, startup, cleanup and dump have no worker or
    // files to act on yet and only log.
    void init(const ACE_CString& applicationName, const Ref<IHistoryConfig>& config,
              const std::set<ACE_CString>& tableNames);
    void recover();
    void startup();
    void cleanup();
    void dump();

    // atTail: true queues behind the waiting items, false ahead of them.
    // 0, or the item's negative result with the thread's last error set.
    virtual int32_t queueRequest(const Ref<IHistoricable>& item, bool atTail);

    // The writer of a table's rows (tests give a recording one).
    void setLogger(const ACE_CString& tableName, const Ref<IHistoryLogger>& logger);

private:
    std::mutex lock_;
    std::map<ACE_CString, Ref<IHistoryLogger>> loggers_;
    ACE_CString applicationName_;
    Ref<IHistoryConfig> config_;
    std::set<ACE_CString> tableNames_;
};

#endif
