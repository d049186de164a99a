#ifndef SDK_BASE_OPERATIONMANAGER_H
#define SDK_BASE_OPERATIONMANAGER_H

#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/core/IApiComponent.h"
#include "SDK/base/contracts/IOperation.h"
#include "SDK/base/actions/OperationQueue.h"

#include <ace/Task_T.h>

#include <atomic>
#include <string>
#include <typeinfo>

namespace kelo {

// The API component that owns the process's one operation thread. Queued
// operations run there one at a time, in queue order (urgent ones at the
// head, the last urgent first). An operation that fails is logged at ERROR
// and released, and the thread goes on; only a failing queue ends it.
// Shutdown places a terminate operation at the head and waits for the
// thread; what is still queued then is released unrun. The queue never
// counts as full: producers are never held up.
class OperationManager : public ACE_Task<ACE_MT_SYNCH>, public BaseObjectRoot, public IApiComponent {
public:
    OperationManager();

    int32_t QueryInterface(const char* iid, void** out) override;

    // Starts the thread (0x86004E4B "The Operation Manager" when it does not
    // start).
    int32_t initializeComponent(int32_t argument) override;
    // Ends the thread and waits for it (0x86004E4C "The Operation Manager"
    // when that wait fails, as it does on the operation thread itself).
    int32_t shutdownComponent() override;
    int32_t uninitializeComponent() override;

    // Queues the operation with a reference of its own: at the head when
    // urgent, else at the tail. Raises 0x86004E4A when the queue refuses it.
    void addOperation(IOperation* operation, bool urgent);

    // The operations waiting; closing it ends the thread as a failing queue does.
    OperationQueue& queue() { return queue_; }

    // True on an operation thread.
    static bool onOperationThread();

    // ACE_Task: starts the one thread; the thread's body; its end.
    int open(void* argument = nullptr) override;
    int svc() override;
    int close(u_long flags = 0) override;

protected:
    ~OperationManager() override;

private:
    // Runs one operation; a failure is logged and cleared.
    void runOperation(IOperation* operation);
    // True for the operation that ends the thread. Run on the operation
    // thread only.
    bool isTerminate(IOperation* operation);
    // Releases every operation still queued without running it; the DEBUG
    // lines begin with the prefix.
    void purge(const std::string& prefix);

    OperationQueue queue_;
    // The thread was started and has not been joined yet.
    std::atomic<bool> joinPending_{false};
    // The type of the last operation found not to be a system one: whether
    // an object is one depends on its type alone, and a failed cross-cast
    // walks the whole hierarchy, some 700 instructions for every delivery.
    const std::type_info* lastOrdinaryType_ = nullptr;
};

}  // namespace kelo

#endif
