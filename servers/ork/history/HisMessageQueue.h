#ifndef SERVERS_ORK_HISTORY_HISMESSAGEQUEUE_H
#define SERVERS_ORK_HISTORY_HISMESSAGEQUEUE_H

#include <ace/Message_Queue_T.h>
#include <ace/Synch_Traits.h>

// The history worker's queue: it never reports itself full, so producers
// never wait for the disk and the queue has no bound. The enqueue path tests
// the protected is_full_i, so both tests are answered.
class HisMessageQueue : public ACE_Message_Queue<ACE_MT_SYNCH> {
public:
    HisMessageQueue() : ACE_Message_Queue<ACE_MT_SYNCH>(16384, 16384) {}
    bool is_full() override { return false; }

protected:
    bool is_full_i() override { return false; }
};

#endif
