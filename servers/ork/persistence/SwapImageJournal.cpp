// The block store operations that only journal stores use: a record
// rewritten in place, and the scan of an element after a restart.
#include "servers/ork/persistence/SwapImageManager.h"

#include "servers/ork/persistence/MessagePiece.h"
#include "servers/ork/persistence/PersistenceErrors.h"
#include "profile/ProfileReading.h"
#include "base/TextUtil.h"
#include "servers/ork/persistence/UintToString.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstring>
#include <memory>
#include <sstream>

namespace {

VOR_LOGGER_REF(swapImageJournalLogger, "ork.paging.SwapImageManager")

const char SWAP_IMAGE_JOURNAL_FILL = '0';

ACE_CString swapImageJournalDecimal(uint64_t value) { return toString(static_cast<unsigned long long>(value)); }

}  // namespace

// Replaces the record in the block named by the handle's high cookie, so the handle stays valid
// and no bitmap changes. It writes a whole block image of data, fill and footer, as writeBlocks
// does, but for exactly one block.
void SwapImageManager::overwrite(ACE_Message_Block* message, uint32_t length, const PagingAttributes& attributes,
                                 uint64_t handle) {
    if (length == 0) vor::throwError(persist_error::ZERO_LENGTH, "", VOR_LOCATION);
    const size_t total = message ? message->total_length() : 0;
    if (total < length)
        vor::throwError(persist_error::CHAIN_TOO_SHORT, "", VOR_LOCATION,
                        vor::ArgList{uintToString(length), swapImageJournalDecimal(total)});
    const uint32_t cookie = swim::highCookie(handle);
    const uint32_t pme = swim::pmeOf(cookie);
    const uint32_t block = swim::blockOf(cookie);
    // A stale handle must not reach an element the store does not have.
    validateLocation(pme, block);

    WriteBlockList blocks{Ref<WriteBlock>(new WriteBlock(pme, block))};
    divideBlocks(message, length, blocks);
    // divideBlocks gives a single block at most payloadSize_ bytes, so kept cannot exceed the
    // payload and the subtractions below do not wrap.
    ACE_Message_Block* data = blocks[0]->getData();
    const uint32_t kept = data ? static_cast<uint32_t>(data->total_length()) : 0;

    SwimFooter footer;
    footer.attributes = attributes;
    // recoverChain skips blocks whose footer lacks this flag, so a record written without it would
    // not come back after a restart.
    footer.attributes.setFlag(true);
    footer.sequence = 1;
    footer.total = 1;
    footer.length = kept;

    // One block holds both fill and footer. With a payload of 1000 and a record of 300, it has
    // room for 700 fill bytes and the footer.
    ACE_Message_Block* tail = new ACE_Message_Block(payloadSize_ - kept + SwimFooter::SIZE);
    std::unique_ptr<ACE_Message_Block, void (*)(ACE_Message_Block*)> image(
        data ? data->duplicate() : tail, [](ACE_Message_Block* head) { head->release(); });
    // The tail is hung on the duplicate, which has its own links, so the chain held by the
    // WriteBlock stays as it was and releasing the image frees the tail too.
    if (data) {
        ACE_Message_Block* last = image.get();
        while (last->cont()) last = last->cont();
        last->cont(tail);
    }
    std::memset(tail->wr_ptr(), SWAP_IMAGE_JOURNAL_FILL, payloadSize_ - kept);
    // The write pointer must pass the fill before the footer is encoded, and pass the footer
    // afterwards, or the chain's length would leave them out.
    tail->wr_ptr(payloadSize_ - kept);
    footer.encode(tail->wr_ptr());
    tail->wr_ptr(SwimFooter::SIZE);

    const int32_t written = elements_[pme]->write(offsetOf(block), realBlockSize_, image.get());
    if (written < 0) vor::raiseLastError(written, VOR_LOCATION);
}

// Reads a run of blocks in one transfer and takes each block by itself as a record, without
// following the links in the footers. Returns false once the read has met the end of the media,
// and true otherwise.
bool SwapImageManager::recoverChain(uint32_t pme, uint32_t first, uint32_t count, RecoveryMap& records) {
    validateLocation(pme, first);
    if (log4cxx::Logger::isTraceEnabledFor(swapImageJournalLogger())) {
        std::ostringstream line;
        line << "SwapImageManager::recoverChain reading blocks <" << first << "> to <" << first + count - 1
             << "> of element <" << pme << ">";
        LOG4CXX_TRACE(swapImageJournalLogger(), line.str());
    }
    ACE_Message_Block* raw = nullptr;
    const int32_t read =
        elements_[pme]->read(offsetOf(first), static_cast<uint32_t>(static_cast<uint64_t>(count) * realBlockSize_),
                             &raw, "normal");
    // Owns the buffer before the result is looked at, so it is released if the read error is
    // raised. A read past the end may still have delivered blocks, which are scanned below.
    std::unique_ptr<ACE_Message_Block, void (*)(ACE_Message_Block*)> data(
        raw, [](ACE_Message_Block* block) {
            if (block) block->release();
        });
    bool ended = false;
    if (read < 0) {
        if (vor::messageId(read) != persist_error::READ_PAST_END_ID) vor::raiseLastError(read, VOR_LOCATION);
        // Meeting the end is an expected outcome here, so the error is cleared and not left for a
        // later call to find.
        vor::setLastError(nullptr);
        ended = true;
    }
    if (!data) return !ended;

    // A partial block at the end is ignored: 10000 bytes with real blocks of 4096 give 2 blocks,
    // and the last 1808 bytes are dropped.
    const size_t whole = data->length() / realBlockSize_;
    for (size_t k = 0; k < whole; ++k) {
        const size_t start = k * realBlockSize_;
        SwimFooter footer;
        // A length beyond the payload cannot come from a writer of this
        // store; taking it would reach into the footer or past the buffer.
        if (!footer.decode(data->rd_ptr() + start + payloadSize_) || !footer.attributes.getFlag() ||
            footer.length > payloadSize_)
            continue;
        const uint32_t block = first + static_cast<uint32_t>(k);
        // The low half is 0, as in the handle writeBlocks makes for a one-block message.
        const uint64_t key = swim::makeHandle(swim::makeCookie(pme, block, false), 0);
        ACE_Message_Block*& slot = records[key];
        // A block scanned a second time replaces its earlier piece, which has to be released
        // first.
        if (slot) slot->release();
        slot = pieceOf(data.get(), start, footer.length);
        // Marks the block as taken, so that new writes are not given the place of a recovered
        // record.
        bitmaps_[pme]->recoveryAllocate(block);
    }
    return !ended;
}
