#ifndef BAX_REPOSITORYWORKERPOOL_H
#define BAX_REPOSITORYWORKERPOOL_H

#include <ace/Barrier.h>
#include <ace/Message_Block.h>
#include <ace/Synch_Traits.h>
#include <ace/Task_T.h>
#include <ace/Token.h>

#include <cstdint>
#include <memory>

class Work;

// The workers that run queued requests. Entries are zero-size message
// blocks whose data pointer is the Work item and whose priority is the
// item's; the queue hands out the highest priority first, FIFO among
// equals. Items run strictly one at a time: a worker holds takeLock until
// it holds runLock, and runLock is a token with one holder at a time (a
// reader acquisition is not shared), so items start in the order they left
// the queue.
class RepositoryWorkerPool : public ACE_Task<ACE_MT_SYNCH> {
public:
    // The type and priority of the stop message.
    static constexpr int HANGUP_TYPE = ACE_Message_Block::MB_HANGUP;  // 137
    static constexpr unsigned long HANGUP_PRIORITY = 4;

    RepositoryWorkerPool() = default;
    ~RepositoryWorkerPool() override;

    // Starts the threads; no worker takes an entry before all have started.
    // 0, or -1 when the threads cannot be started.
    int start(int threadCount);
    // The queue entry of an item: a zero-size block that points at the item
    // without owning it, with the item's priority.
    static ACE_Message_Block* entryFor(Work* work);
    // Queues an entry by its priority: -1, or the number of entries queued.
    int queueWork(ACE_Message_Block* entry);
    // Puts the hang-up message at the tail and waits for every worker to
    // end. Entries queued before it still run.
    void stop();

    int svc() override;

private:
    std::unique_ptr<ACE_Barrier> startBarrier_;
    ACE_Token takeLock_;
    ACE_Token runLock_;
    bool started_ = false;
};

#endif
