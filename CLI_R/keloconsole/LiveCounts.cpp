#include "CLI_R/keloconsole/LiveCounts.h"

namespace console {

std::string currentHost(const std::string& runHosts) { return runHosts.substr(0, runHosts.find(';')); }

std::map<std::string, int32_t> countInstances(DirectorClient& director, const Identity& identity,
                                              std::vector<ApplicationRow>& applications, std::string& error) {
    std::map<std::string, int32_t> runningByHost;
    for (ApplicationRow& application : applications) {
        // Without a running session manager there are no instances to ask about.
        if (application.sessionManager.empty() || application.openSessions == 0) continue;
        std::vector<SessionRow> sessions;
        if (!director.sessions(identity, application.name, sessions, error)) continue;
        for (const SessionRow& session : sessions) {
            if (!session.isOpen()) continue;
            application.instances += session.instances;
            if (session.runningTasks == 0) continue;
            std::vector<TaskRow> tasks;
            if (!director.runningTasks(identity, application.name, session.id, tasks, error)) continue;
            for (const TaskRow& task : tasks)
                if (!currentHost(task.host).empty()) ++runningByHost[currentHost(task.host)];
        }
    }
    return runningByHost;
}

}  // namespace console
