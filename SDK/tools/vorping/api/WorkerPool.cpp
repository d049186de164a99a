#include "SDK/tools/vorping/api/WorkerPool.h"

#include "SDK/tools/vorping/api/ErrorRecords.h"

#include <ace/Guard_T.h>
#include <ace/Message_Block.h>

#include <new>

namespace vorping_api {

namespace {

const int kHangUpPriority = 0x89;

int32_t budget = 0;
int32_t lastId = 0;

// The locks and the pool are never destroyed: the registry drops its
// workloads at process exit, after this library's own statics are gone.
ACE_Recursive_Thread_Mutex& idLock() {
    static ACE_Recursive_Thread_Mutex* lock = new ACE_Recursive_Thread_Mutex;
    return *lock;
}

}  // namespace

VorpingTask& VorpingTask::instance() {
    static VorpingTask* pool = new VorpingTask;
    return *pool;
}

int VorpingTask::startWorkers(int32_t threadCount) {
    if (threadCount < 1) return -1;
    barrier_.reset(new ACE_Barrier(static_cast<unsigned>(threadCount)));
    return activate(THR_NEW_LWP | THR_JOINABLE, threadCount);
}

int VorpingTask::svc() {
    barrier_->wait();
    for (;;) {
        ACE_Message_Block* block = nullptr;
        if (getq(block) == -1) return -1;
        if (block->msg_type() == ACE_Message_Block::MB_HANGUP) {
            // Back at the end, for the next worker to see.
            putq(block);
            return 0;
        }
        WorkItem* item = reinterpret_cast<WorkItem*>(block->base());
        if (item != nullptr) {
            Ref<VorpingWorkload> workload = item->workload;
            workload->run(item->testType);
            workload = nullptr;
            delete item;
        }
        block->release();
    }
}

void VorpingTask::queueWorkload(const Ref<VorpingWorkload>& workload, int32_t testType) {
    WorkItem* item = new (std::nothrow) WorkItem;
    ACE_Message_Block* block = nullptr;
    if (item != nullptr) {
        item->workload = workload;
        item->testType = testType;
        // The item travels as the block's data, length 0.
        block = new (std::nothrow) ACE_Message_Block(reinterpret_cast<const char*>(item), 0);
    }
    if (item == nullptr || block == nullptr) {
        delete item;
        throwGenericFailure("Internal Error: Unable to allocate message block for workload item.");
    }
    block->msg_priority(workload->getPriority());
    // putq: the queue is first in, first out.
    if (putq(block) == -1) {
        delete item;
        block->release();
        throwGenericFailure("Internal Error: Unable to queue workload.");
    }
}

void VorpingTask::stopWorkers() {
    ACE_Message_Block* hangUp = new ACE_Message_Block(0, ACE_Message_Block::MB_HANGUP);
    hangUp->msg_priority(kHangUpPriority);
    putq(hangUp);
    wait();
    // The hang-up block stays behind; a later start begins with an empty queue.
    msg_queue()->flush();
    barrier_.reset();
}

ACE_Recursive_Thread_Mutex& budgetLock() {
    static ACE_Recursive_Thread_Mutex* lock = new ACE_Recursive_Thread_Mutex;
    return *lock;
}

void setMemoryBudget(int32_t bytes) {
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(budgetLock());
    budget = bytes;
}

int32_t memoryBudget() {
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(budgetLock());
    return budget;
}

bool reserveMemory(int64_t need) {
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(budgetLock());
    if (static_cast<int64_t>(budget) - need > 0) {
        budget = static_cast<int32_t>(budget - need);
        return false;
    }
    return true;
}

void releaseMemory(int64_t need) {
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(budgetLock());
    budget = static_cast<int32_t>(budget + need);
}

int32_t nextWorkloadId() {
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(idLock());
    return ++lastId;
}

}  // namespace vorping_api
