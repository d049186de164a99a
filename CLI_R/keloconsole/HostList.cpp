/*
 * Builds one row per stack host by joining four sources on the host name: the orchestration
 * library's state and type, the applications' session managers, the instance counts handed in, and
 * the AGENT lines of the resource file. While the rows are built, a check of each listed agent is
 * started in the background. A second pass collects the answers and lets a reported problem
 * override the library's state.
 */
#include "CLI_R/keloconsole/HostList.h"

#include "CLI_R/keloconsole/AgentCheck.h"
#include "CLI_R/keloconsole/AgentLines.h"
#include "base/ResourceFile.h"
#include "resource/StackHosts.h"
#include "solo/librud/rud.h"

#include <future>
#include <map>
#include <string>

namespace console {

namespace {

// How long the page waits for a host's agent: the hosts are asked at once.
const int AGENT_LIMIT_MS = 3000;

// Asks for this one host by name. An answer other than exactly one host leaves the state "unknown"
// and the type empty, and nothing is read from the result pointers.
void fillStateAndType(rud_handle* handle, HostRow& row) {
    char* wanted[] = {const_cast<char*>(row.name.c_str())};
    rud_hostinfo_request request{1, wanted};
    rud_hostinfo* hosts = nullptr;
    char** names = nullptr;
    const int count = rud_getHostInfo(handle, &request, &hosts, &names);
    row.state = count == 1 ? "ok" : "unknown";
    // The names end with a null pointer and run parallel to the host's values, so one index serves
    // both.
    for (int i = 0; count == 1 && names && names[i]; ++i) {
        const rud_host_value& value = hosts->values[i];
        if (std::string(names[i]) == "status" && value.value.wide != 0) row.state = "unavailable";
        if (std::string(names[i]) == "type" && value.type == RUD_TYPE_STRING && value.value.s) row.type = value.value.s;
    }
    if (count == 1) rud_free_hostinfo(hosts, count, names);
}

int32_t sessionManagersOn(const std::string& host, const std::vector<ApplicationRow>& applications) {
    int32_t count = 0;
    // An application without a session manager is passed over even if it still carries a host
    // name.
    for (const ApplicationRow& application : applications)
        if (!application.sessionManager.empty() && application.sessionManagerHost == host) ++count;
    return count;
}

}  // namespace

std::vector<HostRow> stackHosts(const std::vector<ApplicationRow>& applications,
                                const std::map<std::string, InstanceCounts>& instances) {
    std::vector<HostRow> rows;
    rud_handle* handle = rud_open(nullptr);
    if (!handle) return rows;
    // The console starts no containers, so its own host table never takes a
    // host out: each host's agent is asked, and one that does not answer
    // makes its host unavailable, with the reason.
    const std::map<std::string, AgentLine> agents = agentLines(vor::resourceFilePath());
    std::vector<std::future<std::string>> problems;
    for (const std::string& name : resmngr::stackHostNames()) {
        HostRow row;
        row.name = name;
        fillStateAndType(handle, row);
        row.sessionManagersRunning = sessionManagersOn(name, applications);
        const auto held = instances.find(name);
        // A host missing from the map keeps the row's zero counts.
        if (held != instances.end()) row.instances = held->second;
        const auto agent = agents.find(name);
        if (agent != agents.end()) {
            row.sessionManagerSlots = agent->second.sessionManagerSlots;
            row.instanceSlots = agent->second.instanceSlots;
        }
        rows.push_back(row);
        // Every row gets a future, so that rows and problems share their index. A host without an
        // AGENT line gets a deferred one that yields an empty text when asked, which leaves its
        // state as the library gave it.
        problems.push_back(agent == agents.end()
                               ? std::async(std::launch::deferred, [] { return std::string(); })
                               : std::async(std::launch::async, agentProblem, name, agent->second.port, AGENT_LIMIT_MS));
    }
    rud_close(handle);
    for (size_t i = 0; i < rows.size(); ++i) {
        // The checks already run side by side, so waiting for them in turn takes about as long as
        // the slowest: three silent hosts cost about 3 seconds, not 9.
        rows[i].reason = problems[i].get();
        if (!rows[i].reason.empty()) rows[i].state = "unavailable";
    }
    return rows;
}

}  // namespace console
