/*
 * Fills in the locking strategy of ACE data blocks that have none, singly or along a message's
 * cont() chain, from one lock made on first use.
 */
#include "common/memory/BlockCountLock.h"

#include "common/sync/BriefSpinLock.h"

#include <ace/Message_Block.h>

namespace tranzo {

ACE_Lock* blockCountLock() {
    // Initialization of a local static is thread-safe, so racing first callers get the same lock.
    static BriefSpinLock* const shared = new BriefSpinLock;  // never destroyed
    return shared;
}

void lockBlockCount(ACE_Data_Block* block) {
    if (block != nullptr && block->locking_strategy() == nullptr) block->locking_strategy(blockCountLock());
}

void lockBlockCounts(ACE_Message_Block* chain) {
    for (ACE_Message_Block* block = chain; block; block = block->cont()) lockBlockCount(block->data_block());
}

}  // namespace tranzo
