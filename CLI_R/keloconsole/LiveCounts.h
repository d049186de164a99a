#ifndef PLATFORM_CONSOLE_LIVECOUNTS_H
#define PLATFORM_CONSOLE_LIVECOUNTS_H

#include "CLI_R/keloconsole/DirectorClient.h"
#include "CLI_R/keloconsole/DirectorRecords.h"

#include <map>
#include <string>
#include <vector>

namespace console {

// The service instances in use, live from the session managers (through
// the director): each application's row gets the instances its open
// sessions hold, and the answer counts them per host, busy and idle (from
// an older session manager that does not tell its sessions' hosts, the
// hosts of the running tasks, all busy). The director's last refusal goes
// into `error`; what was counted before it stays.
std::map<std::string, InstanceCounts> countInstances(DirectorClient& director, const Identity& identity,
                                                     std::vector<ApplicationRow>& applications, std::string& error);

// A session record's instanceHosts, "<host>|<busy>|<idle>;" for each host;
// an entry that does not read so is left out.
std::map<std::string, InstanceCounts> instancesByHost(const std::string& text);

// The host a task runs on from its record's host list (the latest first).
std::string currentHost(const std::string& runHosts);

}  // namespace console

#endif
