/*
 * Works out what percentage of the process's address space is still free. A collection sums the
 * process's own memory mappings into committed and reserved bytes, fetches the heap reserve, the
 * large-block total and the usable size, and combines the five figures into one share. The helpers
 * are static and take their input as arguments or from the process itself, so the arithmetic and
 * the parsing can each be run without a collection.
 */
#include "servers/ork/boundary/AvailableVirtualAddressSpace.h"

#include "servers/ork/boundary/BoundarySupport.h"
#include "common/memory/VorACE_Allocator.h"
#include "base/VorLogger.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace boundaryManager {

namespace {

VOR_LOGGER_REF(availableVirtualAddressSpaceLogger, "kelo.common.BM.dataProviders.AvailableVirtualAddressSpace")

// numerator / denominator * 100, or 0 when the denominator is not above 0.
double percentage(double numerator, double denominator) {
    // The test also covers negative denominators, which arise when the heap reserve exceeds the
    // total.
    return denominator > 0 ? numerator / denominator * 100.0 : 0.0;
}

}  // namespace

AvailableVirtualAddressSpace::AvailableVirtualAddressSpace() {
    boundary_support::Trace trace(availableVirtualAddressSpaceLogger(), "AvailableVirtualAddressSpace::AvailableVirtualAddressSpace");
}

AvailableVirtualAddressSpace::~AvailableVirtualAddressSpace() {
    boundary_support::Trace trace(availableVirtualAddressSpaceLogger(), "AvailableVirtualAddressSpace::~AvailableVirtualAddressSpace");
}

double AvailableVirtualAddressSpace::availableShare(double committed, double reserved, double largeBlocks,
                                                    double heapReserve, double total) {
    // Large blocks are already part of committed, so they are taken out there and the larger of
    // them and the reserve is charged instead. With total 1000, committed 300, reserved 100, large
    // blocks 50 and heap reserve 100, this is (1000 - 100 - 250) / 900, about 72.2.
    const double a = percentage(total - std::max(heapReserve, largeBlocks) - (committed - largeBlocks),
                                total - heapReserve);
    // With the same figures this is (1000 - 300 - 100) / (1000 - 350), about 92.3, so the result
    // is 72.2.
    const double b = percentage(total - committed - reserved, total - (committed - largeBlocks + reserved));
    // Mappings can add up to more than a low address-space limit, which makes a numerator
    // negative; the clamp turns that into 0.
    return std::min(100.0, std::max(0.0, std::min(a, b)));
}

bool AvailableVirtualAddressSpace::walkRegions(const std::string& mapsPath, uint64_t top, uint64_t& committed,
                                               uint64_t& reserved) {
    std::ifstream in(mapsPath);
    if (!in) return false;
    // The sums start from zero only once the file is open, so a failed open leaves the caller's
    // values alone.
    committed = 0;
    reserved = 0;
    for (std::string line; std::getline(in, line);) {
        // "<start>-<end> <perms> ..." in hexadecimal.
        char* rest = nullptr;
        const uint64_t start = std::strtoull(line.c_str(), &rest, 16);
        // Parsing of the start address stops at the dash between the two addresses; a line without
        // one there is not a range and is skipped.
        if (!rest || *rest != '-') continue;
        uint64_t end = std::strtoull(rest + 1, &rest, 16);
        // Regions wholly at or above the top, such as the kernel's vsyscall page on x86-64, are
        // left out, and so are empty or reversed ranges, whose size would wrap.
        if (start >= top || end <= start) continue;
        // A region that straddles the top counts only up to it.
        end = std::min(end, top);
        // The permissions follow the range: "---p" is a reservation.
        (boundary_support::firstField(rest) == "---p" ? reserved : committed) += end - start;
    }
    return true;
}

uint64_t AvailableVirtualAddressSpace::heapReserve(const char* text) {
    if (!text) return 0;
    // Parsing stops at the first character that is not a digit, so "4096k" counts as 4096 bytes.
    const long long value = std::strtoll(text, nullptr, 10);
    return value > 0 ? static_cast<uint64_t>(value) : 0;
}

uint64_t AvailableVirtualAddressSpace::usableAddressSpace() {
    struct rlimit limit {};
    // A failed query is treated like an unlimited one, and the whole user address space is taken.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return limit.rlim_cur;
    return USER_ADDRESS_SPACE;
}

uint64_t AvailableVirtualAddressSpace::largeBlockBytes() {
    VorACE_Allocator* allocator = dynamic_cast<VorACE_Allocator*>(ACE_Allocator::instance());
    return allocator ? allocator->getLargeBlockBytes() : 0;
}

int32_t AvailableVirtualAddressSpace::collectData(IBoundaryElement*, double* value) {
    boundary_support::Trace trace(availableVirtualAddressSpaceLogger(), "AvailableVirtualAddressSpace::collectData");
    uint64_t committed = 0, reserved = 0;
    // The walk is bounded by the full user address space even when a lower limit is set; that
    // limit enters only as the total below.
    if (!walkRegions("/proc/self/maps", USER_ADDRESS_SPACE, committed, reserved)) {
        LOG4CXX_DEBUG(availableVirtualAddressSpaceLogger(), "AvailableVirtualAddressSpace::collectData"
                                    << "VirtualQueryEx() returns 0 size, last error <" << errno << ">.");
        return 1;
    }
    if (!value) return 1;
    // The variable is read on every collection, and a value that is unset gives a reserve of 0.
    const uint64_t heap = heapReserve(std::getenv("VOR_HEAP_MMAP_MAX"));
    *value = availableShare(static_cast<double>(committed), static_cast<double>(reserved),
                            static_cast<double>(largeBlockBytes()), static_cast<double>(heap),
                            static_cast<double>(usableAddressSpace()));
    LOG4CXX_DEBUG(availableVirtualAddressSpaceLogger(), "AvailableVirtualAddressSpace::collectData"
                                << " Current virtual memory (VM) space using information are: "
                                << "Total VM size <" << committed + reserved << "> bytes, VM space in use <"
                                << committed << "> bytes, VM available space ratio <" << *value
                                << "> %, user's reserve for large (>512K) messages <" << heap << "> bytes.");
    return 0;
}

}  // namespace boundaryManager
