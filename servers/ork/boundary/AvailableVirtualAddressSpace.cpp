#include "AvailableVirtualAddressSpace.h"

#include "ProcFields.h"

#include <sys/resource.h>

namespace boundaryManager {

AvailableVirtualAddressSpace::AvailableVirtualAddressSpace(uint64_t ceiling, const std::string& statusPath)
    : ceiling_(ceiling), statusPath_(statusPath) {}

int32_t AvailableVirtualAddressSpace::getData(double& value) {
    value = 0;
    uint64_t used = 0;
    if (!readKilobyteField(statusPath_, "VmSize", used)) return -1;
    uint64_t space = ceiling_;
    struct rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) space = limit.rlim_cur;
    if (space == 0) return -1;
    const uint64_t unused = used < space ? space - used : 0;
    value = 100.0 * static_cast<double>(unused) / static_cast<double>(space);
    return 0;
}

}  // namespace boundaryManager
