#ifndef SERVERS_ORK_BOUNDARY_PROCFIELDS_H
#define SERVERS_ORK_BOUNDARY_PROCFIELDS_H

#include <cstdint>
#include <string>

namespace boundaryManager {

// The value in kB of the line "<name>: <value> kB" of a kernel summary file
// (/proc/meminfo, /proc/self/status) in bytes; false when the file cannot be
// read or has no such line.
bool readKilobyteField(const std::string& path, const std::string& name, uint64_t& bytes);

}  // namespace boundaryManager

#endif
