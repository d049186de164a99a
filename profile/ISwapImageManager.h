#ifndef PROFILE_ISWAPIMAGEMANAGER_H
#define PROFILE_ISWAPIMAGEMANAGER_H

#include "Referable.h"

#include <cstdint>

class ACE_Message_Block;
class PagingAttributes;

// One block store of the session manager's persistence layer. Results are 0
// or a negative code with the error kept as the thread's last error.
class ISwapImageManager : public virtual Referable {
public:
    // The cookie of a message that has no entry yet.
    static constexpr uint64_t NO_ENTRY = ~uint64_t(0);

    virtual ~ISwapImageManager() = default;

    // With the cookie NO_ENTRY: writes the message as a new chain of blocks
    // and fills the cookie in. Otherwise overwrites the entry at the cookie in
    // place, writing the message's first block only.
    virtual int32_t write(ACE_Message_Block* message, uint32_t length, const PagingAttributes& attributes,
                          uint64_t& cookie) = 0;
    // Frees the entry's block; the cookie is left as it was.
    virtual int32_t remove(uint64_t cookie) = 0;
    // The payload bytes one block holds: what a rewrite in place can keep.
    virtual uint32_t getBlockSize() const = 0;
};

#endif
