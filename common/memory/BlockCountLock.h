#ifndef COMMON_BLOCKCOUNTLOCK_H
#define COMMON_BLOCKCOUNTLOCK_H

class ACE_Data_Block;
class ACE_Lock;
class ACE_Message_Block;

namespace tranzo {

// Gives a data block that counts its references without a lock the
// process's one lock for block counts, so that two threads may duplicate and
// release it. A block with a lock of its own keeps it. Only for a block no
// other thread can reach at the moment (its holder's own, or a new one): the
// lock is read without a lock by every later duplicate and release.
//
// One lock for every such block, not several: ACE takes the first block's
// lock while it releases a chain and passes it down to the chain's other
// blocks, so two shared locks could be taken in opposite orders. It is never
// destroyed, as ACE does not delete a block's lock and blocks may outlive
// static destruction.
void lockBlockCount(ACE_Data_Block* block);

// The process's lock for block counts, for a data block made with it.
ACE_Lock* blockCountLock();

// The same for every data block of a chain, for a holder that hands
// duplicates of its message to readers on other threads.
void lockBlockCounts(ACE_Message_Block* chain);

}  // namespace tranzo

#endif
