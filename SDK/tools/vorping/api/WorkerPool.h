#ifndef VORPING_API_WORKERPOOL_H
#define VORPING_API_WORKERPOOL_H

#include "base/Referable.h"
#include "SDK/tools/vorping/api/VorpingWorkload.h"

#include <ace/Barrier.h>
#include <ace/Task.h>

#include <cstdint>
#include <memory>

namespace vorping_api {

// The data of a queued block.
struct WorkItem {
    Ref<VorpingWorkload> workload;
    int32_t testType = 0;
};

// The pool of worker threads that run queued workloads in the order they
// were queued. A hang-up block ends every worker.
class VorpingTask : public ACE_Task<ACE_MT_SYNCH> {
public:
    static VorpingTask& instance();

    // Negative when the threads cannot be started.
    int startWorkers(int32_t threadCount);
    int svc() override;
    // Queues the workload at the end; throws a refusal when that fails.
    void queueWorkload(const Ref<VorpingWorkload>& workload, int32_t testType);
    // Queues the hang-up block and waits for every worker to end; the
    // workloads queued before it run first.
    void stopWorkers();

private:
    VorpingTask() = default;
    std::unique_ptr<ACE_Barrier> barrier_;
};

// The bytes that workloads may still reserve, guarded by the budget lock.
void setMemoryBudget(int32_t bytes);
int32_t memoryBudget();
ACE_Recursive_Thread_Mutex& budgetLock();
// True (exceeded, nothing changed) unless the budget stays above 0.
bool reserveMemory(int64_t need);
void releaseMemory(int64_t need);

// The next workload id: 1, 2, ...
int32_t nextWorkloadId();

}  // namespace vorping_api

#endif
