#include "AvailableMemory.h"

#include "ProcFields.h"

namespace boundaryManager {

AvailableMemory::AvailableMemory(const std::string& memInfoPath) : memInfoPath_(memInfoPath) {}

int32_t AvailableMemory::getData(double& value) {
    value = 0;
    uint64_t total = 0;
    uint64_t available = 0;
    if (!readKilobyteField(memInfoPath_, "MemTotal", total) ||
        !readKilobyteField(memInfoPath_, "MemAvailable", available) || total == 0)
        return -1;
    value = 100.0 * static_cast<double>(available) / static_cast<double>(total);
    return 0;
}

}  // namespace boundaryManager
