#ifndef SERVERS_ORK_BOUNDARY_AVAILABLEMEMORY_H
#define SERVERS_ORK_BOUNDARY_AVAILABLEMEMORY_H

#include "servers/ork/boundary/IBoundaryEventHandler.h"

#include <cstdint>
#include <string>

namespace boundaryManager {

// The provider of "AvailableMemory": 100 minus the memory load, the whole
// percentage of physical memory in use, (MemTotal - MemAvailable) * 100 /
// MemTotal of the kernel's memory summary. Holds no state.
class AvailableMemory : public defDataProvider {
public:
    AvailableMemory();
    ~AvailableMemory() override;

    // 0 and the value; 1 (nothing written) when the summary cannot be read.
    int32_t collectData(IBoundaryElement* element, double* value) override;

    // The whole percentage in use of the two figures (any unit); 0 for no total.
    static uint32_t memoryLoad(uint64_t total, uint64_t available);
    // The load read from a summary file; false when the file cannot be read
    // or lacks MemTotal or MemAvailable.
    static bool readMemoryLoad(const std::string& summaryPath, uint32_t& load);
};

}  // namespace boundaryManager

#endif
