#include "interfaces/instance/SiBodyWriter.h"

#include "common/memory/CombinedDataBlock.h"

#include <ace/Default_Constants.h>

#include <cstring>
#include <new>

namespace si {

namespace {

// Shared into a kept chain rather than copied: a block large enough to be
// worth it whose octets its data block owns.
bool shared(const ACE_Message_Block* block) {
    return block && block->length() >= ACE_DEFAULT_CDR_MEMCPY_TRADEOFF &&
           !ACE_BIT_ENABLED(block->flags(), ACE_Message_Block::DONT_DELETE);
}

}  // namespace

bool BodyWriter::grow(size_t n) {
    if (!good_) return false;
    size_t capacity = capacity_ * 2;
    if (capacity - used_ < n) capacity = used_ + n;
    std::unique_ptr<char[]> grown(new (std::nothrow) char[capacity]);
    if (!grown) {
        good_ = false;
        return false;
    }
    std::memcpy(grown.get(), buffer_, used_);
    grown_ = std::move(grown);
    buffer_ = grown_.get();
    capacity_ = capacity;
    return true;
}

void BodyWriter::writeText(const char* characters, size_t length) {
    writeULong(static_cast<uint32_t>(length + 1));
    char* at = place(1, length + 1);
    if (!at) return;
    if (length) std::memcpy(at, characters, length);
    at[length] = '\0';
}

void BodyWriter::writeOctets(const ACE_Message_Block* chain) {
    const size_t length = chain ? chain->total_length() : 0;
    writeULong(static_cast<uint32_t>(length));
    if (!length || !good_) return;
    if (referenceCount_ < MAX_REFERENCES) {
        references_[referenceCount_++] = Reference{used_, chain};
        bodyLength_ += length;
        return;
    }
    char* at = place(1, length);
    if (!at) return;
    for (const ACE_Message_Block* block = chain; block; block = block->cont()) {
        std::memcpy(at, block->rd_ptr(), block->length());
        at += block->length();
    }
}

void BodyWriter::finish(CdrHeader& header) {
    header.setLength(static_cast<uint32_t>(bodyLength_));
    header.write(buffer_);
}

ACE_Message_Block* BodyWriter::chain() const {
    if (!good_) return nullptr;
    size_t copied = 0;
    forEachPiece([&](const char*, size_t length, const ACE_Message_Block* block) {
        if (!shared(block)) copied += length;
    });
    ACE_Message_Block* store = newCombinedMessageBlock(copied);
    if (!store) return nullptr;
    // The copied octets fill the store in order; each run of them between
    // two shared blocks is a slice of it, the first the store itself.
    char* fill = store->wr_ptr();
    ACE_Message_Block* tail = store;
    ACE_Message_Block* slice = store;
    bool failed = false;
    forEachPiece([&](const char* octets, size_t length, const ACE_Message_Block* block) {
        if (failed || length == 0) return;
        const bool reference = shared(block);
        if (reference || !slice) {
            ACE_Message_Block* next = reference ? newSharingMessageBlock(block->data_block(), octets, length)
                                                : newSharingMessageBlock(store->data_block(), fill, 0);
            if (!next) {
                failed = true;
                return;
            }
            tail->cont(next);
            tail = next;
            slice = reference ? nullptr : next;
            if (reference) return;
        }
        std::memcpy(fill, octets, length);
        fill += length;
        slice->wr_ptr(length);
    });
    if (failed) {
        store->release();
        return nullptr;
    }
    return store;
}

}  // namespace si
