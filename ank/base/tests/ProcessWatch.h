#ifndef ANK_BASE_TESTS_PROCESSWATCH_H
#define ANK_BASE_TESTS_PROCESSWATCH_H

// Watching real child processes in the process-layer and job tests.
#include "testing/Eventually.h"
#include "ank/base/proc/jobobject.h"

#include <fstream>
#include <functional>
#include <cstdlib>
#include <string>
#include <vector>

namespace process_watch {

// The fields of /proc/<pid>/stat after the command name, from the state
// letter on (empty when the process is gone).
inline std::string statAfterName(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return "";
    const size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? "" : line.substr(close + 2);
}

// The state letter (0 when the process is gone).
inline char processState(int pid) {
    const std::string fields = statAfterName(pid);
    return fields.empty() ? 0 : fields[0];
}

// The parent's id (0 when the process is gone).
inline int parentOf(int pid) {
    const std::string fields = statAfterName(pid);
    return fields.size() < 3 ? 0 : std::atoi(fields.c_str() + 2);
}

// The command name of /proc/<pid>/comm (empty when the process is gone).
inline std::string processName(int pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Waits (up to a minute unless told, for a loaded machine) until check() holds.
inline bool eventually(const std::function<bool()>& check, int limitMs = 60000) {
    return testing_util::eventually(check, limitMs);
}

// The process ids of the job whose root is root.
inline std::vector<int> members(int root) {
    std::vector<int> ids;
    qrtJobObject job{root};
    if (int* list = getJobObejctPidList_(&job)) {
        ids.assign(list + 2, list + 2 + list[1]);
        freePidList_(list);
    }
    return ids;
}

}  // namespace process_watch

#endif
