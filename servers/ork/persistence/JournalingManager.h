#ifndef ORK_PERSISTENCE_JOURNALINGMANAGER_H
#define ORK_PERSISTENCE_JOURNALINGMANAGER_H

#include "profile/IApplicationProfile.h"
#include "profile/IJERequestAcceptor.h"
#include "profile/ISwimLookupService.h"
#include "servers/ork/persistence/PersistenceStores.h"
#include "servers/ork/persistence/VorWeightedQueue.h"
#include "common/sync/QueuedWorkBarrier.h"

#include <ace/Thread_Manager.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <vector>

// The journaling manager of one application: one journal store per name
// (for the session manager "JournalingSessions", "JournalingTasks",
// "JournalingSessionTagConfig") and one worker thread that calls the queued
// objects back: a write queue (priority 50, weight 1) and a remove queue
// (priority 100, weight 1) served in weighted passes, so writes and removals
// alternate. A failed callback is logged at ERROR; the worker then waits the
// profile's ioRetryDelay seconds (none when the store lacked room) and resets
// every store before its next callback. At cleanup the worker first handles
// everything queued. Logs on "ork.paging.JournalingManager".
class JournalingManager : public virtual Referable, public IJERequestAcceptor, public ISwimLookupService {
public:
    JournalingManager(const JournalingManager&) = delete;
    JournalingManager& operator=(const JournalingManager&) = delete;
    typedef VorWeightedQueue<Ref<IJournalable>> Queue;

    // Errors of the profile's settings and of the store directories pass to the caller.
    JournalingManager(const std::vector<ACE_CString>& storeNames, const Ref<IApplicationProfile>& profile);
    // Stops a worker that cleanup has not stopped.
    ~JournalingManager() override;

    int32_t queueRequest(const Ref<IJournalable>& object, bool atBack) override;
    int32_t requestDelete(const Ref<IJournalable>& object, bool atBack) override;
    void init() override;
    void recover(const Ref<IARMRecoveryView>& arm, std::vector<uint64_t>& taskInputs,
                 std::vector<uint64_t>& taskOutputs, std::vector<uint64_t>& commonData) override;
    // A failure to start the worker (0x89009089) is logged at ERROR.
    void startup() override;
    void cleanup(bool removeFiles) override;
    void dump() override;
    bool waitForQueuedWork(std::chrono::milliseconds bound) override;

    // An unknown name is logged at WARN and answered 0x890088d4, leaving no last error.
    int32_t getSwim(const ACE_CString& storeName, Ref<ISwapImageManager>& store) override;

    // The journal stores' scan batches, in blocks.
    static constexpr uint32_t SESSION_BATCH = 64;
    static constexpr uint32_t TASK_BATCH = 512;
    static constexpr uint32_t METADATA_BATCH = 512;

private:
    static ACE_THR_FUNC_RETURN run(void* manager);
    void process();
    // Waits, holding the manager mutex, until a queue holds an item or
    // shutdown is set; the queue list copied last is left in queues.
    void waitForRequests(std::vector<Queue*>& queues);
    std::vector<Queue*> copyQueueList();
    void addRequest(Queue& queue, const Ref<IJournalable>& object, bool atBack);
    // Takes the next item and counts it, under the manager mutex.
    bool removeNext(Queue& queue, Ref<IJournalable>& object);
    void processWrite();
    void processDelete();
    // Logs a failed callback and keeps its code for the error delay.
    void noteFailure(int32_t result);
    void applyErrorDelay();
    void signalShutdown();
    void joinWorker();

    std::atomic<bool> shutdown_{false};
    Queue writeQueue_;
    Queue removeQueue_;
    std::vector<Queue*> queueList_;
    PersistenceStores stores_;
    ACE_thread_t workerId_{};
    bool workerRunning_ = false;
    std::shared_mutex queueListLock_;
    std::condition_variable wakeUp_;
    std::mutex mutex_;
    // Used by the worker thread only.
    bool errorPending_ = false;
    int32_t lastErrorCode_ = 0;
    // The failed request's ERROR line: a request retried on a full or read-only
    // disk fails every second.
    WarningPace failurePace_;
    QueuedWorkBarrier handled_;
};

// The manager over the named journal stores; errors of its construction pass
// to the caller.
Ref<IJERequestAcceptor> createJournalingManager(const std::vector<ACE_CString>& storeNames,
                                                const Ref<IApplicationProfile>& profile);

#endif
