#ifndef PLATFORM_CONSOLE_HOSTLIST_H
#define PLATFORM_CONSOLE_HOSTLIST_H

#include "CLI_R/keloconsole/DirectorRecords.h"

#include <map>
#include <string>
#include <vector>

namespace console {

// The stack's hosts from the orchestration library (its internal resource
// group, each host's state and type) with the slots their AGENT lines give;
// in use on each are the applications' running session managers and the
// service instances sessions hold there, busy or idle (by host name).
std::vector<HostRow> stackHosts(const std::vector<ApplicationRow>& applications,
                                const std::map<std::string, InstanceCounts>& instances);

}  // namespace console

#endif
