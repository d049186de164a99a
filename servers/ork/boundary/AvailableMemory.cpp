/*
 * Measures how much physical memory is free, as a percentage, by reading the kernel's memory
 * summary afresh on each collection. The collector has the file parsed into a total and an
 * available figure, turns these into a whole-number load and reports the remainder to 100.
 */
#include "servers/ork/boundary/AvailableMemory.h"

#include "servers/ork/boundary/BoundarySupport.h"
#include "base/VorLogger.h"

#include <fstream>
#include <sstream>

namespace boundaryManager {

namespace {

VOR_LOGGER_REF(availableMemoryLogger, "kelo.common.BM.dataProviders.AvailableMemory")

}  // namespace

AvailableMemory::AvailableMemory() { boundary_support::Trace trace(availableMemoryLogger(), "AvailableMemory::AvailableMemory"); }

AvailableMemory::~AvailableMemory() { boundary_support::Trace trace(availableMemoryLogger(), "AvailableMemory::~AvailableMemory"); }

uint32_t AvailableMemory::memoryLoad(uint64_t total, uint64_t available) {
    if (total == 0) return 0;
    // Available memory at or above the total counts as nothing in use, which keeps the unsigned
    // subtraction from wrapping.
    const uint64_t inUse = available < total ? total - available : 0;
    // The cast drops the fraction: a total of 3 with 1 available is 66.67 percent in use and gives
    // 66, so the collector reports 34.
    return static_cast<uint32_t>(static_cast<double>(inUse) * 100.0 / static_cast<double>(total));
}

bool AvailableMemory::readMemoryLoad(const std::string& summaryPath, uint32_t& load) {
    std::ifstream in(summaryPath);
    uint64_t total = 0, available = 0;
    bool haveTotal = false, haveAvailable = false;
    for (std::string line; std::getline(in, line);) {
        // Only the two keys' lines are read further: a stream for each of
        // the some fifty lines cost more than the rest.
        const std::string_view key = boundary_support::firstField(line.c_str());
        if (key != "MemTotal:" && key != "MemAvailable:") continue;
        // The key is a view into the line's own buffer, so the text right after it is the rest of
        // the line, up to its terminating null.
        std::istringstream fields(std::string(key.data() + key.size()));
        uint64_t kilobytes = 0;
        // A key without a readable number counts as missing, which makes the whole read fail
        // unless another line supplies it.
        if (!(fields >> kilobytes)) continue;
        if (key == "MemTotal:") {
            total = kilobytes;
            haveTotal = true;
        } else if (key == "MemAvailable:") {
            available = kilobytes;
            haveAvailable = true;
        }
    }
    // Both figures are needed; on failure the caller's load is left as it was.
    if (!haveTotal || !haveAvailable) return false;
    load = memoryLoad(total, available);
    return true;
}

int32_t AvailableMemory::collectData(IBoundaryElement*, double* value) {
    boundary_support::Trace trace(availableMemoryLogger(), "AvailableMemory::collectData");
    uint32_t load = 0;
    // The null check comes first, so the file is not opened when there is nowhere to put the
    // result.
    if (!value || !readMemoryLoad("/proc/meminfo", load)) return 1;
    *value = 100.0 - load;
    return 0;
}

}  // namespace boundaryManager
