#ifndef SERVERS_ORK_HISTORY_HISTORYMANAGER_H
#define SERVERS_ORK_HISTORY_HISTORYMANAGER_H

#include "servers/ork/history/IHistoricable.h"
#include "profile/IHistoryConfig.h"
#include "common/logging/WarningPace.h"
#include "common/sync/QueuedWorkBarrier.h"

#include <ace/SString.h>
#include <ace/Task.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <set>

class HisMessageQueue;

// The history writer of one application: one worker thread takes finished
// sessions and tasks from an unbounded queue in order and writes each
// through the record writer of its table. A failed write is retried after
// the retry delay, ahead of everything behind it; the files are flushed when
// the queue runs dry and every 500 records. cleanup queues a shutdown marker
// and waits until the worker has written everything before it.
class HistoryManager : public ACE_Task<ACE_MT_SYNCH> {
public:
    HistoryManager();
    ~HistoryManager() override;
    HistoryManager(const HistoryManager&) = delete;
    HistoryManager& operator=(const HistoryManager&) = delete;

    // Names the settings' application and opens a record writer for each
    // table. Throws the first writer's failure.
    void init(const ACE_CString& applicationName, const Ref<IHistoryConfig>& config,
              const std::set<ACE_CString>& tableNames);
    void recover();
    // Starts the worker; a failure is logged at WARN level.
    void startup();
    // Stops the worker once what was queued before is written; throws nothing.
    void cleanup();
    void dump();

    int open(void* = nullptr) override;
    int close(u_long = 0) override;
    int svc() override;

    // atTail: true queues behind the waiting items, false ahead of them.
    // 0, or a negative code with the thread's last error set.
    virtual int32_t queueRequest(const Ref<IHistoricable>& item, bool atTail);
    // Waits until what was queued before the call is in the files, at most
    // bound; false when the bound passed first.
    bool waitForQueuedWrites(std::chrono::milliseconds bound);

private:
    void logNext(const Ref<IHistoricable>& item);
    // Drops an item that keeps failing while the manager stops; true when dropped.
    bool giveUpWhileStopping(const ACE_CString& tableName);
    Ref<IHistoryLogger> makeWriter(const ACE_CString& tableName, bool checked);
    void syncWriters();
    void resetWriters();
    // Releases what is still queued (the items' references, the marker).
    void drainQueue();

    HisMessageQueue* queue_;
    Ref<IHistoryConfig> config_;
    std::map<ACE_CString, Ref<IHistoryLogger>> writers_;
    std::atomic<ACE_Data_Block*> shutdownMarker_{nullptr};
    // Items taken since the files were last flushed.
    uint32_t unflushed_ = 0;
    QueuedWorkBarrier written_;
    bool retry_ = false;
    // A write failing again is told once, then at a bounded rate.
    RepeatPace repeatedFailure_;
    // Failed attempts of the current item since the shutdown marker was queued.
    int failuresWhileStopping_ = 0;
};

#endif
