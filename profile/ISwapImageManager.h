#ifndef PROFILE_ISWAPIMAGEMANAGER_H
#define PROFILE_ISWAPIMAGEMANAGER_H

#include "base/Referable.h"

#include <ace/SString.h>

#include <cstdint>
#include <map>
#include <vector>

class ACE_Message_Block;
class PagingAttributes;

// One block store of the session manager's persistence layer: messages kept
// in chains of fixed-size blocks, each known by a 64-bit handle (the cookie
// of its first block in the high half, of its second block in the low half).
// Results are 0 or a negative code with the error kept as the thread's last
// error; nothing throws.
class ISwapImageManager : public virtual Referable {
public:
    // The handle of a message that has no entry yet.
    static constexpr uint64_t NO_ENTRY = ~uint64_t(0);
    // Records found by a journal scan, by handle; the caller releases the blocks.
    typedef std::map<uint64_t, ACE_Message_Block*> RecoveryMap;

    virtual ~ISwapImageManager() = default;

    // The message of the handle as a new chain in *msg, which must be null;
    // kind "sync" or "normal" chooses the blocks' kind. *msg stays null after
    // a failure.
    virtual int32_t read(uint64_t handle, ACE_Message_Block** msg, const ACE_CString& kind) = 0;
    // Stores the first length bytes of the message and sets the handle
    // (NO_ENTRY after a failure). A block store writes a new chain every time;
    // a journal store, given a handle other than NO_ENTRY, overwrites that
    // entry's block in place.
    virtual int32_t write(ACE_Message_Block* message, uint32_t length, const PagingAttributes& attributes,
                          uint64_t& handle) = 0;
    // Frees the entry's blocks; the handle is left to its owner.
    virtual int32_t remove(uint64_t handle) = 0;
    // After a restart: marks the blocks of the messages whose handles survived.
    virtual int32_t recover(const std::vector<uint64_t>& handles) = 0;
    // After a restart: a journal store scans its media in batches of blocks
    // and hands back every live record.
    virtual int32_t recover(RecoveryMap& records, uint32_t batchBlocks) = 0;
    virtual int32_t recover() = 0;
    // Reopens the media; stored messages stay.
    virtual int32_t reset() = 0;
    // Closes the media, deleting their files when asked.
    virtual void cleanup(bool removeFiles) = 0;
    // The payload bytes one block holds: what a rewrite in place can keep.
    virtual uint32_t getBlockSize() const = 0;
};

#endif
