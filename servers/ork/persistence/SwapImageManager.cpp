/*
 * Stores messages as chains of fixed-size blocks spread over several media elements. A write
 * reserves blocks in the bitmaps, cuts the message into payloads and writes each with a footer
 * that links it to its neighbours; the caller gets a handle built from the first two cookies.
 * Reading and removing start at the handle's high cookie and follow the footers, checking
 * location, allocation and footer at each step. Removal changes only the bitmaps. The public
 * operations run under a guard that turns raised errors into negative results.
 */
#include "servers/ork/persistence/SwapImageManager.h"

#include "servers/ork/persistence/ChainCheck.h"
#include "servers/ork/persistence/EmptyOutput.h"
#include "common/logging/ErrorLog.h"
#include "servers/ork/persistence/MessagePiece.h"
#include "servers/ork/persistence/MethodTrace.h"
#include "servers/ork/persistence/PersistenceErrors.h"
#include "profile/ProfileReading.h"
#include "base/TextUtil.h"
#include "servers/ork/persistence/UintToString.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <sstream>

namespace {

VOR_LOGGER_REF(swapImageManagerLogger, "ork.paging.SwapImageManager")

const log4cxx::LevelPtr& swapImageManagerTraceLevel() {
    static log4cxx::LevelPtr level = log4cxx::Level::getDebug();
    return level;
}

const char SWAP_IMAGE_MANAGER_FILL = '0';

ACE_CString swapImageManagerDecimal(uint64_t value) { return toString(static_cast<unsigned long long>(value)); }

// Takes the block before the element, the order of the message arguments; validateLocation has
// them the other way round.
[[noreturn]] void raiseAt(int32_t code, uint32_t block, uint32_t pme) {
    vor::throwError(code, "", VOR_LOCATION, vor::ArgList{uintToString(block), uintToString(pme)});
}

// A chain being built, released unless handed out.
class OwnedChain {
public:
    ~OwnedChain() {
        if (head_) head_->release();
    }
    // Takes over a block or a chain of blocks.
    void append(ACE_Message_Block* block) {
        // The block must not be null. Its links are followed to the end, because later blocks have
        // to be joined after the last one: appending a chain of three leaves tail_ on the third.
        if (!head_)
            head_ = block;
        else
            tail_->cont(block);
        for (tail_ = block; tail_->cont(); tail_ = tail_->cont()) {
        }
    }
    ACE_Message_Block* head() const { return head_; }
    ACE_Message_Block* release() {
        ACE_Message_Block* head = head_;
        // With both pointers cleared the destructor releases nothing, and the chain belongs to the
        // caller.
        head_ = tail_ = nullptr;
        return head;
    }

private:
    ACE_Message_Block* head_ = nullptr;
    ACE_Message_Block* tail_ = nullptr;
};

}  // namespace

SwapImageManager::SwapImageManager(const ConfigurationManager& configuration)
    : pmeType_(configuration.getPmeType()),
      pmes_(configuration.getPmes()),
      blocksPerPme_(configuration.getBlocksPerPme()),
      blocksInLastPme_(configuration.getBlocksInLastPme()),
      payloadSize_(configuration.getPayloadSize()),
      realBlockSize_(configuration.getRealBlockSize()),
      blocksPerSubfile_(static_cast<uint32_t>(configuration.getPmeSize() / configuration.getRealBlockSize())),
      basePath_(configuration.getFileName()),
      factory_(configuration) {
    MethodTrace trace(swapImageManagerLogger(), swapImageManagerTraceLevel(), "SwapImageManager::SwapImageManager");
    // Names, elements and bitmaps are parallel lists indexed by element number, so each pass adds
    // one entry to all three. With rolling elements, element 0 on base "x" is "x.0" and its first
    // file "x.0.0".
    for (uint32_t pme = 0; pme < pmes_; ++pme) {
        elementNames_.push_back(basePath_ + "." + uintToString(pme));
        Ref<IPhysicalMediaElement> element = factory_.getPmePtr(pmeType_, elementNames_.back());
        // Throwing here means that no store comes into being with an element missing.
        if (!element) throw std::bad_alloc();
        elements_.push_back(element);
        bitmaps_.push_back(new Bitmap(blocksOf(pme)));
    }
    SwimFooter empty;
    empty.encode(emptyFooter_);
}

SwapImageManager::~SwapImageManager() {
    MethodTrace trace(swapImageManagerLogger(), swapImageManagerTraceLevel(), "SwapImageManager::~SwapImageManager");
}

// The element is checked first, because the number of blocks is looked up by element. Callers rely
// on this check before they use either number as an index, since both come from a handle or from a
// footer on the media.
void SwapImageManager::validateLocation(uint32_t pme, uint32_t block) const {
    if (pme >= pmes_) raiseAt(persist_error::ELEMENT_OUT_OF_RANGE, block, pme);
    if (block >= blocksOf(pme)) raiseAt(persist_error::BLOCK_OUT_OF_RANGE, block, pme);
}

// Reserves all the blocks for length bytes or none. The list must be empty on entry, as its size
// is what counts towards needed.
void SwapImageManager::allocateBlocks(uint32_t length, WriteBlockList& blocks, uint32_t& needed, uint32_t& found) {
    MethodTrace trace(swapImageManagerLogger(), log4cxx::Level::getAll(), "SwapImageManager::allocateBlocks");
    needed = 0;
    found = 0;
    if (length == 0) {
        trace.setExitText(" - request to allocate for zero bytes");
        return;
    }
    // Rounds up: with a payload of 1000, 2500 bytes need 3 blocks and 2000 need 2. The sum is done
    // in 64 bits because a length near the 32-bit limit would wrap.
    needed = static_cast<uint32_t>((static_cast<uint64_t>(length) + payloadSize_ - 1) / payloadSize_);
    std::vector<uint32_t> indexes;
    for (uint32_t pme = 0; pme < pmes_ && blocks.size() < needed; ++pme) {
        indexes.clear();
        // Asks only for what is still missing, so lower elements are used first and a message may
        // run over into the next one.
        bitmaps_[pme]->allocateBlock_n(needed - static_cast<uint32_t>(blocks.size()), indexes);
        for (uint32_t block : indexes) blocks.push_back(new WriteBlock(pme, block));
    }
    found = static_cast<uint32_t>(blocks.size());
    // found is taken before the release, so it still tells how many blocks there were. The emptied
    // list is the sign by which write knows the store is full.
    if (found < needed) releaseBlocks(blocks);
}

// Shares the first length bytes out to the blocks as pieces of the source chain, payloadSize_
// bytes to each until they run out. With a payload of 1000 and source blocks of 1500 and 1000
// bytes, the first block gets 1000, the second 500 from each source and the third the last 500.
// The caller must have checked that the chain holds length bytes.
void SwapImageManager::divideBlocks(ACE_Message_Block* message, uint32_t length, WriteBlockList& blocks) {
    MethodTrace trace(swapImageManagerLogger(), log4cxx::Level::getAll(), "SwapImageManager::divideBlocks");
    const ACE_Message_Block* source = message;
    size_t used = 0;  // bytes of source already handed out
    uint64_t left = length;
    for (const Ref<WriteBlock>& block : blocks) {
        uint64_t want = std::min<uint64_t>(left, payloadSize_);
        left -= want;
        while (want > 0 && source) {
            const size_t take = static_cast<size_t>(std::min<uint64_t>(source->length() - used, want));
            if (take > 0) block->appendData(pieceOf(source, used, take));
            used += take;
            want -= take;
            // An empty source block gives a take of 0 and is passed over here, so the loop still
            // moves on.
            if (used == source->length()) {
                source = source->cont();
                used = 0;
            }
        }
    }
    // Marks all but the last block. This happens before writeBlocks asks the blocks for their
    // cookies.
    for (size_t k = 0; k + 1 < blocks.size(); ++k) blocks[k]->setContinued(true);
}

void SwapImageManager::releaseBlocks(WriteBlockList& blocks) {
    for (const Ref<WriteBlock>& block : blocks) bitmaps_[block->getPme()]->deallocateBlock(block->getBlock());
    // Clearing the list makes a second call harmless: when allocation falls short, allocateBlocks
    // has already released the blocks before write does so again.
    blocks.clear();
}

// Reads into a single block and reports failure by the result instead of raising. A success with
// fewer bytes than asked for is turned into an error, so callers may decode at fixed positions.
int32_t SwapImageManager::readElement(uint32_t pme, uint64_t offset, uint32_t length, const ACE_CString& kind,
                                      ACE_Message_Block*& data) {
    data = nullptr;
    int32_t result = elements_[pme]->read(offset, length, &data, kind);
    // The tracing element answers success without keeping anything.
    if (result >= 0 && (!data || data->length() < length))
        result = VOR_GUARDED([&]() -> int32_t {
            vor::throwError(persist_error::SHORT_READ, "", VOR_LOCATION,
                            vor::ArgList{uintToString(length), swapImageManagerDecimal(offset), elementNames_[pme]});
        });
    // A failed read may have left a partial block. It is dropped here so that the caller never
    // gets both an error and data.
    if (result < 0 && data) {
        data->release();
        data = nullptr;
    }
    return result;
}

ACE_Message_Block* SwapImageManager::readFromElement(uint32_t pme, uint64_t offset, uint32_t length,
                                                     const ACE_CString& kind) {
    ACE_Message_Block* data = nullptr;
    const int32_t result = readElement(pme, offset, length, kind, data);
    if (result < 0) vor::raiseLastError(result, VOR_LOCATION);
    return data;
}

// Reads only the footer, which lies right behind the payload, so remove can walk a chain without
// loading its data.
SwimFooter SwapImageManager::readFooter(uint32_t pme, uint32_t block) {
    OwnedChain owned;
    owned.append(readFromElement(pme, offsetOf(block) + payloadSize_, SwimFooter::SIZE, "normal"));
    ACE_Message_Block* data = owned.release();
    SwimFooter footer;
    const bool valid = footer.decode(data->rd_ptr());
    // The buffer is released before a mismatch is raised; by then the footer has been decoded into
    // its own object.
    data->release();
    if (!valid) raiseAt(persist_error::FOOTER_MISMATCH, block, pme);
    return footer;
}

int32_t SwapImageManager::write(ACE_Message_Block* message, uint32_t length, const PagingAttributes& attributes,
                                uint64_t& handle) {
    MethodTrace trace(swapImageManagerLogger(), swapImageManagerTraceLevel(), "SwapImageManager::write");
    // Set before anything can fail, so the caller does not keep an old handle.
    handle = NO_ENTRY;
    WriteBlockList blocks;
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        if (length == 0) vor::throwError(persist_error::ZERO_LENGTH, "", VOR_LOCATION);
        const size_t total = message ? message->total_length() : 0;
        if (total < length)
            vor::throwError(persist_error::CHAIN_TOO_SHORT, "", VOR_LOCATION,
                            vor::ArgList{uintToString(length), swapImageManagerDecimal(total)});
        uint32_t needed = 0;
        uint32_t found = 0;
        allocateBlocks(length, blocks, needed, found);
        if (blocks.empty())
            vor::throwError(persist_error::STORE_FULL, "", VOR_LOCATION,
                            vor::ArgList{uintToString(needed), uintToString(found)});
        divideBlocks(message, length, blocks);
        writeBlocks(blocks, attributes, handle);
        return 0;
    });
    if (result < 0) {
        // writeBlocks sets the handle as soon as the first block is written, so a failure on a
        // later block would otherwise leave a handle to an unfinished chain.
        handle = NO_ENTRY;
        // Bytes already written stay on the media but count as free.
        discardFailedWrite(blocks);
        // Must come last, since it empties the list that discardFailedWrite works on.
        releaseBlocks(blocks);
    }
    return result;
}

// Writes the blocks in chain order, each as data, fill and footer in one transfer. For three
// blocks the footers carry sequence 1, 2 and 3 with total 3; the first has no previous cookie and
// the last no next one.
void SwapImageManager::writeBlocks(WriteBlockList& blocks, const PagingAttributes& attributes, uint64_t& handle) {
    SwimFooter footer;
    footer.attributes = attributes;
    footer.attributes.setFlag(true);
    footer.total = static_cast<uint32_t>(blocks.size());
    for (size_t k = 0; k < blocks.size(); ++k) {
        WriteBlock& block = *blocks[k];
        ACE_Message_Block* data = block.getData();
        const size_t length = data ? data->total_length() : 0;
        footer.next = k + 1 < blocks.size() ? blocks[k + 1]->getCookie() : swim::NO_COOKIE;
        footer.previous = k > 0 ? blocks[k - 1]->getCookie() : swim::NO_COOKIE;
        footer.sequence = static_cast<uint32_t>(k + 1);
        // Counts the data without the fill, because read cuts each block back to this length.
        footer.length = static_cast<uint32_t>(length);

        // The data pieces, then fill and footer in one block of their own.
        OwnedChain image;
        // The tail is joined to a duplicate, so the chain the WriteBlock holds does not grow by
        // fill and footer.
        if (data) image.append(data->duplicate());
        ACE_Message_Block* tail = new ACE_Message_Block(payloadSize_ - length + SwimFooter::SIZE);
        image.append(tail);
        std::memset(tail->wr_ptr(), SWAP_IMAGE_MANAGER_FILL, payloadSize_ - length);
        // Moving past the fill first puts the footer exactly payloadSize_ bytes into the image,
        // where read and readFooter look for it.
        tail->wr_ptr(payloadSize_ - length);
        footer.encode(tail->wr_ptr());
        tail->wr_ptr(SwimFooter::SIZE);
        int32_t written = elements_[block.getPme()]->write(offsetOf(block.getBlock()), realBlockSize_, image.head());
        if (written < 0) vor::raiseLastError(written, VOR_LOCATION);

        // The high half names the first block and the low half the second. A message of one block
        // keeps 0 in the low half.
        if (k == 0) handle = swim::makeHandle(block.getCookie(), 0);
        if (k == 1) handle = swim::makeHandle(swim::highCookie(handle), block.getCookie());
    }
}

// Follows the chain from the handle and joins the payloads into one message. *msg is set only
// after the last block has passed its checks; on an earlier error the chain read so far is
// released.
int32_t SwapImageManager::read(uint64_t handle, ACE_Message_Block** msg, const ACE_CString& kind) {
    MethodTrace trace(swapImageManagerLogger(), swapImageManagerTraceLevel(), "SwapImageManager::read");
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        if (handle == NO_ENTRY) vor::throwError(persist_error::READ_NO_ENTRY, "", VOR_LOCATION);
        REQUIRE_EMPTY_OUTPUT(msg);
        OwnedChain chain;
        ChainCheck check(handle);
        uint32_t cookie = swim::highCookie(handle);
        for (;;) {
            const uint32_t pme = swim::pmeOf(cookie);
            const uint32_t block = swim::blockOf(cookie);
            // After the first pass the cookie comes from a footer on the media, so it is checked
            // again before it indexes a bitmap or an element.
            validateLocation(pme, block);
            if (!bitmaps_[pme]->getAllocationStatus(block)) raiseAt(persist_error::READ_UNALLOCATED, block, pme);
            ACE_Message_Block* data = readFromElement(pme, offsetOf(block), realBlockSize_, kind);
            // Handed over before the footer is checked, so that the block is released if the check
            // raises.
            chain.append(data);
            SwimFooter footer;
            // The length is tested before it is used to move the write pointer; a larger one would
            // let footer bytes into the message.
            if (!footer.decode(data->rd_ptr() + payloadSize_) || footer.length > payloadSize_ || !check.accept(footer))
                raiseAt(persist_error::FOOTER_MISMATCH, block, pme);
            // Fill and footer are not part of the message.
            data->wr_ptr(data->rd_ptr() + footer.length);
            if (check.complete()) break;
            cookie = footer.next;
        }
        *msg = chain.release();
        return 0;
    });
    if (result < 0) vor::logLastError(swapImageManagerLogger(), log4cxx::Level::getWarn());
    return result;
}

// Works in two passes: it walks the whole chain first and frees the blocks afterwards, so a chain
// with a bad link or footer loses none of them. Removing the same handle again fails as
// unallocated while its first block is still free.
int32_t SwapImageManager::remove(uint64_t handle) {
    MethodTrace trace(swapImageManagerLogger(), swapImageManagerTraceLevel(), "SwapImageManager::remove");
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        if (handle == NO_ENTRY) vor::throwError(persist_error::REMOVE_NO_ENTRY, "", VOR_LOCATION);
        std::vector<Location> chain;
        ChainCheck check(handle);
        uint32_t cookie = swim::highCookie(handle);
        for (;;) {
            const uint32_t pme = swim::pmeOf(cookie);
            const uint32_t block = swim::blockOf(cookie);
            validateLocation(pme, block);
            if (!bitmaps_[pme]->getAllocationStatus(block)) raiseAt(persist_error::REMOVE_UNALLOCATED, block, pme);
            // Only noted here; freeing it now would leave a half-removed message if a later block
            // failed.
            chain.push_back(Location{pme, block});
            const SwimFooter footer = readFooter(pme, block);
            if (!check.accept(footer)) raiseAt(persist_error::FOOTER_MISMATCH, block, pme);
            if (check.complete()) break;
            cookie = footer.next;
        }
        freeLocations(chain);
        return 0;
    });
    if (result < 0) vor::logLastError(swapImageManagerLogger(), log4cxx::Level::getWarn());
    return result;
}

void SwapImageManager::freeLocations(const std::vector<Location>& locations) {
    for (const Location& location : locations) bitmaps_[location.pme]->deallocateBlock(location.block);
}

// Resets the elements in order and stops at the first failure, leaving the rest alone. The bitmaps
// are not touched, so allocated blocks stay allocated.
int32_t SwapImageManager::reset() {
    LOG4CXX_DEBUG(swapImageManagerLogger(), "SwapImageManager::reset Entered");
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        for (const Ref<IPhysicalMediaElement>& element : elements_) {
            int32_t done = element->reset();
            if (done < 0) vor::raiseLastError(done, VOR_LOCATION);
        }
        return 0;
    });
    // The level is checked first to save building the text when it would not be logged.
    if (log4cxx::Logger::isDebugEnabledFor(swapImageManagerLogger())) {
        std::ostringstream text;
        text << "SwapImageManager::reset Finished:  hr: <" << result << "> sev: <" << (result < 0 ? 1 : 0)
             << "> code: <" << vor::messageId(result) << ">";
        LOG4CXX_DEBUG(swapImageManagerLogger(), text.str());
    }
    return result;
}

void SwapImageManager::cleanup(bool removeFiles) {
    MethodTrace trace(swapImageManagerLogger(), swapImageManagerTraceLevel(), "SwapImageManager::cleanup");
    for (const Ref<IPhysicalMediaElement>& element : elements_) element->cleanup(removeFiles);
}

// Has the signature of PersistenceStores::StoreMaker and can be passed as one. The store name is
// not needed, since the configuration supplies the base path.
Ref<ISwapImageManager> createSwapImageManager(const ACE_CString&, const ConfigurationManager& configuration) {
    return new SwapImageManager(configuration);
}
