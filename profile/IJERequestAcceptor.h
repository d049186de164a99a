#ifndef PROFILE_IJEREQUESTACCEPTOR_H
#define PROFILE_IJEREQUESTACCEPTOR_H

#include "profile/IJournalable.h"

#include <chrono>
#include <cstdint>
#include <vector>

class IARMRecoveryView;

// The journaling manager of one application. queueRequest and requestDelete
// queue the object at the back (true) or the front (false) and wake the
// journaling worker, which later calls its onJournal or onRemoveJournal; both
// return 0 (1 when the manager's lock cannot be taken). Journal requests made
// after cleanup began are dropped; removals are still queued.
//
// The owner calls init, recover (once, before the worker runs), startup, then
// cleanup (the worker first handles every queued request) before it lets go.
class IJERequestAcceptor : public virtual Referable {
public:
    virtual ~IJERequestAcceptor() = default;

    virtual int32_t queueRequest(const Ref<IJournalable>& object, bool atBack) = 0;
    virtual int32_t requestDelete(const Ref<IJournalable>& object, bool atBack) = 0;
    virtual void init() = 0;
    // Rebuilds the session metadata, the sessions and their tasks from the
    // journal and appends the stored-message handles of their paged data
    // (task inputs, task outputs, session common data) to the vectors.
    virtual void recover(const Ref<IARMRecoveryView>& arm, std::vector<uint64_t>& taskInputs,
                         std::vector<uint64_t>& taskOutputs, std::vector<uint64_t>& commonData) = 0;
    virtual void startup() = 0;
    // Stops the worker once the queues are empty and closes the stores,
    // deleting their files when asked.
    virtual void cleanup(bool removeFiles) = 0;
    // Logs the queue lengths.
    virtual void dump() = 0;
    // Waits until the worker has called back every request queued before the
    // call, at most bound; false when the bound passed first. A manager
    // without a worker of its own has nothing to wait for.
    virtual bool waitForQueuedWork(std::chrono::milliseconds) { return true; }
};

#endif
