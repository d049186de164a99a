#ifndef COMMON_BASE_RESOURCEFILE_H
#define COMMON_BASE_RESOURCEFILE_H

#include <string>

// The single-host stack's resource file, which lists its hosts and daemons.
namespace vor {

// "$KELO_HOME/conf/rud_resource.conf", or "rud_resource.conf" in the working
// folder when KELO_HOME is unset or empty.
std::string resourceFilePath();
// One line saying what keeps the resource file from being read and how to
// set it; "" when it can be read.
std::string resourceFileProblem();

}  // namespace vor

#endif
