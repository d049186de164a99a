#include "servers/repositoryService/bax/RepositoryWorkerPool.h"

#include "servers/repositoryService/bax/Work.h"

#include <new>

RepositoryWorkerPool::~RepositoryWorkerPool() {
    // Entries nobody ran: the blocks are ours, the items too.
    ACE_Message_Block* entry = nullptr;
    ACE_Time_Value now(0);
    while (msg_queue()->dequeue_head(entry, &now) >= 0) {
        Work* work = entry->msg_type() == HANGUP_TYPE ? nullptr : reinterpret_cast<Work*>(entry->base());
        entry->release();
        delete work;
    }
}

int RepositoryWorkerPool::start(int threadCount) {
    startBarrier_.reset(new (std::nothrow) ACE_Barrier(static_cast<unsigned int>(threadCount)));
    if (!startBarrier_) return -1;
    if (activate(THR_NEW_LWP | THR_JOINABLE, threadCount) != 0) return -1;
    started_ = true;
    return 0;
}

ACE_Message_Block* RepositoryWorkerPool::entryFor(Work* work) {
    return new (std::nothrow)
        ACE_Message_Block(reinterpret_cast<const char*>(work), 0, static_cast<unsigned long>(work->priority()));
}

// By priority: ACE_Task::putq would append at the tail.
int RepositoryWorkerPool::queueWork(ACE_Message_Block* entry) { return msg_queue()->enqueue_prio(entry); }

void RepositoryWorkerPool::stop() {
    if (!started_) return;
    ACE_Message_Block* hangup = new (std::nothrow) ACE_Message_Block(0, HANGUP_TYPE);
    if (hangup) {
        hangup->msg_priority(HANGUP_PRIORITY);
        // At the tail, not by priority: what is queued before it runs first.
        if (msg_queue()->enqueue_tail(hangup) < 0) hangup->release();
    }
    wait();
    started_ = false;
}

int RepositoryWorkerPool::svc() {
    startBarrier_->wait();
    for (;;) {
        takeLock_.acquire();
        ACE_Message_Block* entry = nullptr;
        if (getq(entry) < 0) {
            takeLock_.release();
            return -1;
        }
        if (entry->msg_type() == HANGUP_TYPE) {
            // Left for the next worker, so every one of them meets it.
            msg_queue()->enqueue_tail(entry);
            takeLock_.release();
            return 0;
        }
        Work* work = reinterpret_cast<Work*>(entry->base());
        if (work) {
            if (work->isReadOnly())
                runLock_.acquire_read();
            else
                runLock_.acquire_write();
            takeLock_.release();
            work->process();
            runLock_.release();
        } else {
            takeLock_.release();
        }
        entry->release();
        delete work;
    }
}
