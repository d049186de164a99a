#ifndef SERVERS_ORK_BOUNDARY_AVAILABLEVIRTUALADDRESSSPACE_H
#define SERVERS_ORK_BOUNDARY_AVAILABLEVIRTUALADDRESSSPACE_H

#include "servers/ork/boundary/IBoundaryEventHandler.h"

#include <cstdint>
#include <string>

namespace boundaryManager {

// The provider of "AvailableVirtualAddressSpace": the share of the usable
// address space T still free, taking into account the reserve U kept for
// large messages ("VOR_HEAP_MMAP_MAX") and the large blocks L the message
// allocator holds. The process's mappings give C (usable mappings) and R
// (private mappings without access, mere reservations). T is the soft
// address-space limit when one is set, else the whole user address space.
// Holds no state.
class AvailableVirtualAddressSpace : public defDataProvider {
public:
    // The top of the user address space of a 64-bit process.
    static constexpr uint64_t USER_ADDRESS_SPACE = 1ULL << 47;

    AvailableVirtualAddressSpace();
    ~AvailableVirtualAddressSpace() override;

    // 0 and the value; 1 (nothing written) when the mappings cannot be read.
    int32_t collectData(IBoundaryElement* element, double* value) override;

    // The free share in 0..100 of the figures in bytes: the smaller of
    // (T - max(U, L) - (C - L)) / (T - U) and (T - C - R) / (T - (C - L + R)),
    // each * 100, a term whose denominator is not above 0 counting as 0.
    static double availableShare(double committed, double reserved, double largeBlocks, double heapReserve,
                                 double total);
    // Sums the mappings of a maps file below the top; false when it cannot be read.
    static bool walkRegions(const std::string& mapsPath, uint64_t top, uint64_t& committed, uint64_t& reserved);
    // The reserve of the text of "VOR_HEAP_MMAP_MAX": none, not a number or negative is 0.
    static uint64_t heapReserve(const char* text);
    // T, as above.
    static uint64_t usableAddressSpace();
    // L: what the installed message allocator holds in large blocks (0 for another allocator).
    static uint64_t largeBlockBytes();
};

}  // namespace boundaryManager

#endif
