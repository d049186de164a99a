// The recovery of a block store after a restart: the maps are rebuilt from
// the handles the messages' owners kept.
#include "servers/ork/persistence/SwapImageManager.h"

#include "common/logging/ErrorLog.h"
#include "servers/ork/persistence/MethodTrace.h"
#include "servers/ork/persistence/PersistenceErrors.h"
#include "profile/ProfileReading.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <memory>
#include <sstream>

namespace {

VOR_LOGGER_REF(swapImageRecoveryLogger, "ork.paging.SwapImageManager")

}  // namespace

int32_t SwapImageManager::recover(const std::vector<uint64_t>& handles) {
    MethodTrace trace(swapImageRecoveryLogger(), log4cxx::Level::getDebug(), "SwapImageManager::recover", " enter with list of cookies");
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        for (uint64_t handle : handles) {
            if (!handleFitsStore(handle)) continue;
            std::vector<Location> marked;
            if (recoverCookie(handle, marked)) recoverChain(handle, marked);
        }
        return 0;
    });
    if (result < 0) vor::logLastError(swapImageRecoveryLogger(), log4cxx::Level::getWarn());
    return result;
}

bool SwapImageManager::handleFitsStore(uint64_t handle) const {
    const uint32_t high = swim::highCookie(handle);
    if (high == swim::NO_COOKIE) return false;
    const uint32_t low = swim::lowCookie(handle);
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        validateLocation(swim::pmeOf(high), swim::blockOf(high));
        if (swim::isContinued(high)) validateLocation(swim::pmeOf(low), swim::blockOf(low));
        return 0;
    });
    if (result >= 0) return true;
    // One bad handle must not leave the messages after it unmarked.
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(swapImageRecoveryLogger(), log4cxx::Level::getWarn(), *error);
    return false;
}

bool SwapImageManager::recoverCookie(uint64_t handle, std::vector<Location>& marked) {
    const uint32_t cookies[] = {swim::highCookie(handle), swim::lowCookie(handle)};
    for (uint32_t cookie : cookies) {
        const Location location{swim::pmeOf(cookie), swim::blockOf(cookie)};
        Bitmap& map = *bitmaps_[location.pme];
        if (!map.getAllocationStatus(location.block)) {
            map.recoveryAllocate(location.block);
            marked.push_back(location);
        }
        if (!swim::isContinued(cookie)) return false;
    }
    return true;
}

bool SwapImageManager::recoverChain(uint64_t handle, std::vector<Location>& marked) {
    std::vector<Location> walked;
    bool broken = false, truncated = false;
    uint32_t expected = 2;
    uint32_t total = 0;
    for (uint32_t cookie = swim::lowCookie(handle); cookie != swim::NO_COOKIE; ++expected) {
        const Location location{swim::pmeOf(cookie), swim::blockOf(cookie)};
        // A footer pointing outside the store breaks this chain, not the recovery.
        if (location.pme >= pmes_ || location.block >= blocksOf(location.pme)) {
            broken = true;
            break;
        }
        walked.push_back(location);
        ACE_Message_Block* data = nullptr;
        const int32_t read = readElement(location.pme, offsetOf(location.block) + payloadSize_, SwimFooter::SIZE,
                                         "normal", data);
        if (read < 0 && vor::messageId(read) == persist_error::READ_PAST_END_ID) {
            vor::setLastError(nullptr);
            truncated = true;
            break;
        }
        if (read < 0) vor::raiseLastError(read, VOR_LOCATION);
        std::unique_ptr<ACE_Message_Block, void (*)(ACE_Message_Block*)> owned(
            data, [](ACE_Message_Block* block) { block->release(); });
        SwimFooter footer;
        // A valid footer without the live bit is a removed journal block.
        if (!footer.decode(data->rd_ptr()) || !footer.attributes.getFlag() || footer.sequence != expected) {
            broken = true;
            break;
        }
        if (walked.size() == 1) total = footer.total;
        cookie = footer.next;
    }

    if (!broken && !truncated && total == walked.size() + 1) {
        for (const Location& location : walked) bitmaps_[location.pme]->recoveryAllocate(location.block);
        return true;
    }
    // Only what this handle marked is freed: blocks marked by other handles stay theirs.
    freeLocations(marked);
    if (swapImageRecoveryLogger()->isEnabledFor(log4cxx::Level::getWarn())) {
        const uint32_t first = swim::highCookie(handle);
        std::ostringstream line;
        line << "SwapImageManager::recoverChain" << " Deallocating block: pmeId <" << swim::pmeOf(first)
             << "> block ID: <" << swim::blockOf(first) << ">";
        LOG4CXX_WARN(swapImageRecoveryLogger(), line.str());
    }
    return !truncated;
}

int32_t SwapImageManager::recover(RecoveryMap&, uint32_t) {
    LOG4CXX_WARN(swapImageRecoveryLogger(), "SwapImageManager::recover(list)" << " method not implemented");
    return 0;
}

int32_t SwapImageManager::recover() {
    LOG4CXX_WARN(swapImageRecoveryLogger(), "SwapImageManager::recover" << " Method not implemented");
    return 0;
}
