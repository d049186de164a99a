/*
 * Adds up the service instances that open sessions hold, per application and per host.
 * countInstances() asks the director for each application's sessions and, for a session whose
 * hosts are not told, for its running tasks, whose current hosts then stand for busy instances.
 * The two text readers take apart the host lists that records carry. A refused question skips that
 * application or session and the count goes on.
 */
#include "CLI_R/keloconsole/LiveCounts.h"

#include <cstdlib>
#include <sstream>

namespace console {

namespace {

// Nine digits at most keep the value below the int32_t limit (999999999 against 2147483647). Signs
// and blanks are refused, and `count` is untouched on failure.
bool readCount(const std::string& text, int32_t& count) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    count = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
    return true;
}

}  // namespace

// Without a ';' the whole text is the host, and an empty text gives an empty host.
std::string currentHost(const std::string& runHosts) { return runHosts.substr(0, runHosts.find(';')); }

std::map<std::string, InstanceCounts> instancesByHost(const std::string& text) {
    std::map<std::string, InstanceCounts> byHost;
    std::istringstream entries(text);
    std::string entry;
    while (std::getline(entries, entry, ';')) {
        // The counts are the last two fields, so a host name keeps any '|'.
        const size_t idleAt = entry.rfind('|');
        // For "a|b|2|1" the last bar is at 5 and the one before at 3, so the host is "a|b" with 2
        // busy and 1 idle. Fewer than two bars or an empty host drops the entry.
        const size_t busyAt = idleAt == std::string::npos || idleAt == 0 ? std::string::npos : entry.rfind('|', idleAt - 1);
        if (busyAt == std::string::npos || busyAt == 0) continue;
        InstanceCounts counts;
        if (!readCount(entry.substr(busyAt + 1, idleAt - busyAt - 1), counts.busy) ||
            !readCount(entry.substr(idleAt + 1), counts.idle))
            continue;
        // A host named twice gets the sum of its entries.
        InstanceCounts& sum = byHost[entry.substr(0, busyAt)];
        sum.busy += counts.busy;
        sum.idle += counts.idle;
    }
    return byHost;
}

std::map<std::string, InstanceCounts> countInstances(DirectorClient& director, const Identity& identity,
                                                     std::vector<ApplicationRow>& applications, std::string& error) {
    std::map<std::string, InstanceCounts> byHost;
    for (ApplicationRow& application : applications) {
        // Without a running session manager there are no instances to ask about.
        if (application.sessionManager.empty() || application.openSessions == 0) continue;
        std::vector<SessionRow> sessions;
        if (!director.sessions(identity, application.name, sessions, error)) continue;
        for (const SessionRow& session : sessions) {
            if (!session.isOpen()) continue;
            // Added to what the row already holds, so rows must come in with zero instances; a
            // second call on the same rows would count double.
            application.instances += session.instances;
            if (session.hostsKnown) {
                for (const auto& [host, counts] : session.instancesByHost) {
                    byHost[host].busy += counts.busy;
                    byHost[host].idle += counts.idle;
                }
                // The session's own host counts include the busy instances, so its tasks must not
                // be counted on top.
                continue;
            }
            if (session.runningTasks == 0) continue;
            std::vector<TaskRow> tasks;
            if (!director.runningTasks(identity, application.name, session.id, tasks, error)) continue;
            for (const TaskRow& task : tasks)
                if (!currentHost(task.host).empty()) ++byHost[currentHost(task.host)].busy;
        }
    }
    return byHost;
}

}  // namespace console
