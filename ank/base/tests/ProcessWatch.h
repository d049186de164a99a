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

// The state letter of /proc/<pid>/stat (0 when the process is gone).
inline char processState(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

// The parent's id in /proc/<pid>/stat (0 when the process is gone).
inline int parentOf(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    const size_t close = line.rfind(')');
    return close == std::string::npos || close + 4 >= line.size() ? 0 : std::atoi(line.c_str() + close + 4);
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
