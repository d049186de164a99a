#ifndef SERVERS_ORK_BOUNDARY_AVAILABLEMEMORY_H
#define SERVERS_ORK_BOUNDARY_AVAILABLEMEMORY_H

#include "IBoundaryEventHandler.h"

#include <string>

namespace boundaryManager {

// The data provider of the element "AvailableMemory": the free physical
// memory as a percentage of all of it, read as MemAvailable of MemTotal from
// the kernel's memory summary.
class AvailableMemory : public IBoundaryDataProvider {
public:
    // The summary file is the kernel's unless a test names another.
    explicit AvailableMemory(const std::string& memInfoPath = "/proc/meminfo");

    // A negative code (and 0) when the file cannot be read or lacks either line.
    int32_t getData(double& value) override;

private:
    std::string memInfoPath_;
};

}  // namespace boundaryManager

#endif
