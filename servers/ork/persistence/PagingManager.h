#ifndef ORK_PERSISTENCE_PAGINGMANAGER_H
#define ORK_PERSISTENCE_PAGINGMANAGER_H

#include "profile/IApplicationProfile.h"
#include "servers/ork/boundary/IBoundaryEventHandler.h"
#include "profile/IPERequestAcceptor.h"
#include "profile/ISwimLookupService.h"
#include "servers/ork/persistence/PersistenceStores.h"
#include "servers/ork/persistence/VorWeightedQueue.h"

#include <ace/Manual_Event.h>
#include <ace/Thread_Manager.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// A paging manager: one block store per name (the session manager makes one
// for "PagingTasksInput" and "PagingTasksOutput", one for "PagingCommonData")
// and one worker that serves read, write and delete queues in weighted
// passes. The paging mode (0 normal, 1 fast, 2 fastest) sets each queue's
// priority and weight from the first store's settings; memory boundary
// events ("AvailableMemory", "AvailableVirtualAddressSpace") choose it, the
// largest wins, and it takes effect after the worker's current pass. The
// manager registers for those events when it is made and unregisters at
// cleanup. A
// failed request is logged at ERROR; the worker then waits the ioRetryDelay
// (none when the store lacked room) and resets every store. The worker ends
// as soon as cleanup asks, leaving queued requests. Logs on
// "ork.paging.PagingManager".
class PagingManager : public virtual Referable,
                      public boundaryManager::IBoundaryEventHandler,
                      public IPERequestAcceptor,
                      public ISwimLookupService {
public:
    PagingManager(const PagingManager&) = delete;
    PagingManager& operator=(const PagingManager&) = delete;
    typedef VorWeightedQueue<Ref<IPagable>> Queue;

    enum Mode { NORMAL = 0, FAST = 1, FASTEST = 2 };

    // Errors of the profile's settings and of the store directories pass to the caller.
    PagingManager(const std::vector<ACE_CString>& storeNames, const Ref<IApplicationProfile>& profile);
    // Stops a worker that cleanup has not stopped.
    ~PagingManager() override;

    int32_t requestRead(const Ref<IPagable>& item, int64_t& requestId, bool atBack) override;
    int32_t requestWrite(const Ref<IPagable>& item, int64_t& requestId, bool atBack) override;
    int32_t requestDelete(const Ref<IPagable>& item, int64_t& requestId, bool atBack) override;
    int32_t cancelRequest(int64_t requestId) override;
    int32_t preValidatePagingRequest(const ACE_CString& storeName, uint32_t size, bool& fits) override;
    void init() override;
    // Throws 0x890088d4 with the name for a store the manager does not have;
    // a failure of the store's recovery is logged at WARN.
    void recover(const ACE_CString& storeName, const std::vector<uint64_t>& handles) override;
    // 0, or 0x890088cc (logged at ERROR) when the worker cannot be started.
    int32_t startup() override;
    void cleanup(bool removeFiles) override;
    void dump() override;

    // An unknown name is logged at WARN and answered 0x890088d4, leaving no
    // last error and the out reference unchanged.
    int32_t getSwim(const ACE_CString& storeName, Ref<ISwapImageManager>& store) override;

    int32_t onSignalShutdown(boundaryManager::IBoundaryManager* manager) override;
    int32_t onConfigUpdated(boundaryManager::IBoundaryManager* manager) override;
    // Levels 1 to 5 of "AvailableMemory" and "AvailableVirtualAddressSpace"
    // ask for normal (1), fast (2) or fastest (3 to 5); anything else changes
    // nothing. The worker applies the mode after its current pass.
    int32_t onEventTriggered(int32_t level, boundaryManager::IBoundaryElement* element) override;

private:
    static ACE_THR_FUNC_RETURN run(void* manager);
    void process();
    void waitForRequests();
    // After a second without requests that followed many: the intake has
    // quieted, the messages that waited for their write have been freed,
    // and the heap's free pages go back to the system; again after 4 and 16
    // more quiet seconds. The heap keeps them otherwise, and a burst of
    // submissions would leave the process as large as at its peak.
    static constexpr uint32_t SERVED_WORTH_RETURNING = 10000;
    void returnFreedMemory();
    int32_t addRequest(Queue& queue, const Ref<IPagable>& item, int64_t& requestId, bool atBack);
    // Sets the shutdown flag and wakes the worker, once.
    int32_t shutdown();
    void signalWakeUp();
    bool removeNext(Queue& queue, Ref<IPagable>& item);
    void processRead();
    void processWrite();
    void processDelete();
    void noteFailure(int32_t result);
    void applyErrorDelay();
    // Applies the wanted mode's priorities and weights and re-sorts the pass.
    void setPagingBehaviour();
    // The mode a boundary element's event level asks for.
    void updatePagingMode(int32_t level, const ACE_CString& elementName);
    void joinWorker();
    void registerForEvents();

    uint64_t registrationHandle_ = 0;
    std::map<std::string, int32_t> modeTable_;
    int32_t currentMode_ = 3;
    int32_t wantedMode_ = NORMAL;
    std::atomic<bool> shutdown_{false};
    Queue readQueue_;
    Queue writeQueue_;
    Queue deleteQueue_;
    std::vector<Queue*> passList_;
    ACE_thread_t workerId_{};
    bool workerRunning_ = false;
    std::recursive_mutex modeLock_;
    ACE_Manual_Event wakeUp_{0};
    PersistenceStores stores_;
    // Used by the worker thread only.
    bool errorFlag_ = false;
    int32_t lastErrorCode_ = 0;
    // Requests taken since the last burst began to be handed back.
    uint32_t servedSinceTrim_ = 0;
    // Seconds of quiet before the free heap is handed back next; 0: not due.
    int32_t quietBeforeReturn_ = 0;
    // The failed request's ERROR line: a request retried on a full or read-only
    // disk fails every second.
    WarningPace failurePace_;
};

// The manager over the named paging stores; errors of its construction pass
// to the caller.
Ref<IPERequestAcceptor> createPagingManager(const std::vector<ACE_CString>& storeNames,
                                            const Ref<IApplicationProfile>& profile);

#endif
