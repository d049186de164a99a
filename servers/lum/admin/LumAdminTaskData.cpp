/*
 * Wraps a queue item in the ACE_Message_Block that the worker queue carries and gets it back, by
 * pointing the block at the item's own memory; the item must therefore live until the block has
 * been read.
 */
#include "servers/lum/admin/LumAdminTaskData.h"

#include "interfaces/client/ReceiverNames.h"

#include <ace/Message_Block.h>

LumAdminTaskData::LumAdminTaskData(Ref<IAdminCommand> command)
    : command(command), clientId(corvCDRMarshal::newReceiverName()) {}

ACE_Message_Block* LumAdminTaskData::toBlock() {
    ACE_Message_Block* block =
        new ACE_Message_Block(reinterpret_cast<char*>(this), sizeof(LumAdminTaskData), ACE_DEFAULT_MESSAGE_BLOCK_PRIORITY);
    block->wr_ptr(sizeof(LumAdminTaskData));
    return block;
}

LumAdminTaskData* LumAdminTaskData::fromBlock(ACE_Message_Block* block) {
    return reinterpret_cast<LumAdminTaskData*>(block->base());
}
