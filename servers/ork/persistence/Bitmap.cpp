#include "servers/ork/persistence/Bitmap.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <sstream>

namespace {

const uint32_t UNIT_BITS = 64;
const uint64_t FULL_UNIT = ~uint64_t(0);

VOR_LOGGER_REF(bitmapLogger, "ork.paging.Bitmap")

uint64_t bitOf(uint32_t block) { return uint64_t(1) << (block % UNIT_BITS); }

}  // namespace

Bitmap::Bitmap(uint32_t totalBlocks)
    : units_((static_cast<uint64_t>(totalBlocks) + UNIT_BITS - 1) / UNIT_BITS, 0),
      totalBlocks_(totalBlocks),
      numUnits_(static_cast<uint32_t>(units_.size())),
      usableBitsInLastUnit_(totalBlocks % UNIT_BITS == 0 ? UNIT_BITS : totalBlocks % UNIT_BITS) {}

void Bitmap::allocateBlock_n(uint32_t n, std::vector<uint32_t>& blocks) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    trace("Bitmap::allocateBlock_n enter");
    uint32_t needed = n;
    uint32_t unit = searchIndex_ / UNIT_BITS;
    uint32_t bit = searchIndex_ % UNIT_BITS;
    if (log4cxx::Logger::isDebugEnabledFor(bitmapLogger())) {
        std::ostringstream line;
        line << "Bitmap::allocateBlock_n starting search at unit " << unit << " bit " << bit;
        LOG4CXX_DEBUG(bitmapLogger(), line.str());
    }
    for (; needed > 0 && unit < numUnits_; ++unit, bit = 0) {
        const uint32_t usable = unit + 1 == numUnits_ ? usableBitsInLastUnit_ : UNIT_BITS;
        // Past the allocated prefix most units are full: skip them whole.
        if (units_[unit] == FULL_UNIT) {
            searchIndex_ = unit * UNIT_BITS + usable - 1;
            continue;
        }
        for (; bit < usable; ++bit) {
            const uint32_t block = unit * UNIT_BITS + bit;
            searchIndex_ = block;
            if (units_[unit] & bitOf(block)) continue;
            units_[unit] |= bitOf(block);
            blocks.push_back(block);
            ++blocksAllocated_;
            if (--needed == 0) break;
        }
    }
    if (needed == 0)
        LOG4CXX_DEBUG(bitmapLogger(), "Bitmap::allocateBlock_n Found all blocks here");
    else
        LOG4CXX_DEBUG(bitmapLogger(), "Bitmap::allocateBlock_n Did not find all blocks here");
    trace("Bitmap::allocateBlock_n exit");
}

void Bitmap::deallocateBlock(uint32_t block) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    uint64_t& unit = units_.at(block / UNIT_BITS);
    if (unit & bitOf(block)) {
        unit &= ~bitOf(block);
        if (block < searchIndex_) searchIndex_ = block;
        --blocksAllocated_;
    }
    trace("Bitmap::deallocateBlock exit");
}

void Bitmap::deallocateBlock_n(const std::vector<uint32_t>& blocks) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (uint32_t block : blocks) deallocateBlock(block);
}

void Bitmap::recoveryAllocate(uint32_t block) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    uint64_t& unit = units_.at(block / UNIT_BITS);
    if (!(unit & bitOf(block))) {
        unit |= bitOf(block);
        ++blocksAllocated_;
    }
    trace("Bitmap::recoveryAllocate exit");
}

bool Bitmap::getAllocationStatus(uint32_t block) const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return (units_.at(block / UNIT_BITS) & bitOf(block)) != 0;
}

uint32_t Bitmap::getBlocksAllocated() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return blocksAllocated_;
}

uint32_t Bitmap::getBlocksAvailable() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return totalBlocks_ - blocksAllocated_;
}

void Bitmap::trace(const char* text) const {
    if (!log4cxx::Logger::isDebugEnabledFor(bitmapLogger())) return;
    std::ostringstream line;
    line << text << ": BlocksAvailable <" << (totalBlocks_ - blocksAllocated_) << "> BlocksAllocated <"
         << blocksAllocated_ << "> TotalBlocks <" << totalBlocks_ << "> SearchIndex <" << searchIndex_ << ">";
    LOG4CXX_DEBUG(bitmapLogger(), line.str());
}
