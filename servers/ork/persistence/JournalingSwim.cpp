/*
 * Keeps the on-disk footers of single-block records in step with the allocation bitmaps of their
 * elements. A first write goes through the base class, which sets the handle; later rewrites and
 * removals reach the same block through that handle. A block is its payload followed by a footer,
 * and the footer decides whether a scan takes the block as live. Errors thrown inside the guarded
 * bodies come back as negative results.
 */
#include "servers/ork/persistence/JournalingSwim.h"

#include "common/logging/ErrorLog.h"
#include "servers/ork/persistence/MethodTrace.h"
#include "servers/ork/persistence/PersistenceErrors.h"
#include "profile/ProfileReading.h"
#include "servers/ork/persistence/UintToString.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <memory>

namespace {

VOR_LOGGER_REF(journalingSwimLogger, "ork.journaling.JournalingSwim")

const log4cxx::LevelPtr& journalingSwimTraceLevel() {
    static log4cxx::LevelPtr level = log4cxx::Level::getDebug();
    return level;
}

}  // namespace

// The base part is complete before the trace starts, so the enter and exit lines cover this body
// only.
JournalingSwim::JournalingSwim(const ConfigurationManager& configuration) : SwapImageManager(configuration) {
    MethodTrace trace(journalingSwimLogger(), journalingSwimTraceLevel(), "JournalingSwim::JournalingSwim");
}

JournalingSwim::~JournalingSwim() { MethodTrace trace(journalingSwimLogger(), journalingSwimTraceLevel(), "JournalingSwim::~JournalingSwim"); }

int32_t JournalingSwim::write(ACE_Message_Block* message, uint32_t length, const PagingAttributes& attributes,
                              uint64_t& handle) {
    MethodTrace trace(journalingSwimLogger(), journalingSwimTraceLevel(), "JournalingSwim::write");
    return VOR_GUARDED([&]() -> int32_t {
        if (length > payloadSize_) {
            // Rounds up to whole blocks for the error: 2500 bytes with a payload of 1000 give
            // (2500 + 999) / 1000 = 3. The sum is taken in 64 bits because a length near the
            // 32-bit limit would wrap.
            const uint64_t needed = (static_cast<uint64_t>(length) + payloadSize_ - 1) / payloadSize_;
            vor::throwError(persist_error::STORE_FULL, "", VOR_LOCATION,
                            vor::ArgList{uintToString(static_cast<uint32_t>(needed)), "1"});
        }
        if (handle == NO_ENTRY) return SwapImageManager::write(message, length, attributes, handle);
        overwrite(message, length, attributes, handle);
        return 0;
    });
}

int32_t JournalingSwim::remove(uint64_t handle) {
    MethodTrace trace(journalingSwimLogger(), journalingSwimTraceLevel(), "JournalingSwim::remove");
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        if (handle == NO_ENTRY) vor::throwError(persist_error::REMOVE_NO_ENTRY, "", VOR_LOCATION);
        const uint32_t cookie = swim::highCookie(handle);
        const uint32_t pme = swim::pmeOf(cookie);
        const uint32_t block = swim::blockOf(cookie);
        // Must come before the bitmap and element lookups below, which use the decoded numbers as
        // indexes.
        validateLocation(pme, block);
        if (!bitmaps_[pme]->getAllocationStatus(block))
            vor::throwError(persist_error::REMOVE_UNALLOCATED, "", VOR_LOCATION,
                            vor::ArgList{uintToString(block), uintToString(pme)});
        ACE_Message_Block footer(emptyFooter_, SwimFooter::SIZE);
        // A new message block has length zero; moving the write pointer makes the wrapped footer
        // bytes its content.
        footer.wr_ptr(SwimFooter::SIZE);
        // The footer goes to disk before the block is freed. If the write fails, the block stays
        // allocated and the handle stays valid; freeing first could leave a free block that a
        // later scan takes as live.
        const int32_t written = elements_[pme]->write(offsetOf(block) + payloadSize_, SwimFooter::SIZE, &footer);
        if (written < 0) vor::raiseLastError(written, VOR_LOCATION);
        bitmaps_[pme]->deallocateBlock(block);
        return 0;
    });
    if (result < 0) vor::logLastError(journalingSwimLogger(), log4cxx::Level::getWarn());
    return result;
}

int32_t JournalingSwim::recover(RecoveryMap& records, uint32_t batchBlocks) {
    MethodTrace trace(journalingSwimLogger(), journalingSwimTraceLevel(), "JournalingSwim::recover");
    // A batch of 0 would never advance the scan, so it counts as 1.
    const uint32_t batch = std::max<uint32_t>(batchBlocks, 1);
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        for (uint32_t pme = 0; pme < pmes_; ++pme) {
            const uint32_t blocks = blocksOf(pme);
            for (uint32_t start = 0; start < blocks;) {
                // With 100 blocks per sub-file, a batch of 64 and 250 blocks, the batches are 64,
                // 36, 64, 36 and 50.
                const uint32_t toSubfileEnd = blocksPerSubfile_ - start % blocksPerSubfile_;
                const uint32_t count = std::min({batch, blocks - start, toSubfileEnd});
                // Leaves only the loop over this element; the scan goes on with the next one.
                if (!recoverChain(pme, start, count, records)) break;
                start += count;
            }
        }
        return 0;
    });
    if (result < 0) vor::logLastError(journalingSwimLogger(), log4cxx::Level::getWarn());
    return result;
}

int32_t JournalingSwim::recover() {
    LOG4CXX_WARN(journalingSwimLogger(), "JournalingSwim::recover()" << " method not implemented");
    return 0;
}

void JournalingSwim::discardFailedWrite(const WriteBlockList& blocks) {
    // The write's own error stays the one the caller sees.
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    for (const Ref<WriteBlock>& block : blocks) {
        ACE_Message_Block footer(emptyFooter_, SwimFooter::SIZE);
        footer.wr_ptr(SwimFooter::SIZE);
        elements_[block->getPme()]->write(offsetOf(block->getBlock()) + payloadSize_, SwimFooter::SIZE, &footer);
    }
    // Puts back the error taken above, replacing whatever the footer writes may have left.
    vor::setLastError(error.release());
}

Ref<ISwapImageManager> createJournalingSwim(const ACE_CString&, const ConfigurationManager& configuration) {
    return new JournalingSwim(configuration);
}
