#ifndef SERVERS_ORK_BOUNDARY_AVAILABLEVIRTUALADDRESSSPACE_H
#define SERVERS_ORK_BOUNDARY_AVAILABLEVIRTUALADDRESSSPACE_H

#include "IBoundaryEventHandler.h"

#include <cstdint>
#include <string>

namespace boundaryManager {

// The data provider of the element "AvailableVirtualAddressSpace": the
// unused share, as a percentage, of the address space the process may use.
// That space is the process's address-space limit when one is set; without
// one it is the ceiling given here, since a 64-bit process would otherwise
// never run short and the element would never change level.
class AvailableVirtualAddressSpace : public IBoundaryDataProvider {
public:
    // 128 TiB: the user address space of a 64-bit Linux process.
    static constexpr uint64_t DEFAULT_CEILING = 1ULL << 47;

    // The process's status file is the kernel's unless a test names another.
    explicit AvailableVirtualAddressSpace(uint64_t ceiling = DEFAULT_CEILING,
                                          const std::string& statusPath = "/proc/self/status");

    // A negative code (and 0) when the process's size cannot be read.
    int32_t getData(double& value) override;

private:
    uint64_t ceiling_;
    std::string statusPath_;
};

}  // namespace boundaryManager

#endif
