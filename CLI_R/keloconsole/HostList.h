#ifndef PLATFORM_CONSOLE_HOSTLIST_H
#define PLATFORM_CONSOLE_HOSTLIST_H

#include "CLI_R/keloconsole/DirectorRecords.h"

#include <vector>

namespace console {

// The stack's hosts from the orchestration library (its internal resource
// group, each host's state and type), with the service instances the
// director's applications report on each host as its slots in use.
std::vector<HostRow> stackHosts(const std::vector<ApplicationRow>& applications);

}  // namespace console

#endif
