#include "solo/agent/processes/LeftoverDaemons.h"

#include "common/process/ProcessLauncher.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <ios>
#include <iterator>
#include <string>

namespace leftover_daemons {

namespace {
const char* const DAEMONS[] = {"lum", "bax", "ork", "tep"};

VOR_LOGGER(leftoverDaemonsLogger, "agent")

// The first argument of the process, "" when it cannot be read (or it has ended).
std::string programOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    try {
        std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return line.substr(0, line.find('\0'));
    } catch (const std::ios_base::failure&) {
        // A process that ends between the open and the read fails the read
        // (ESRCH), which the stream buffer throws: it has ended.
        return "";
    }
}

bool isDaemonOf(const std::string& program, const std::string& bin) {
    for (const char* daemon : DAEMONS)
        if (program == bin + daemon) return true;
    return false;
}
}  // namespace

std::vector<pid_t> find(const ACE_CString& keloHome) {
    std::vector<pid_t> found;
    const std::string bin = std::string(keloHome.c_str()) + "/bin/";
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || id <= 0 || id == getpid()) continue;
        if (isDaemonOf(programOf(static_cast<pid_t>(id)), bin)) found.push_back(static_cast<pid_t>(id));
    }
    closedir(proc);
    std::sort(found.begin(), found.end());
    return found;
}

size_t end(const ACE_CString& keloHome, pid_t deadAgent) {
    const std::vector<pid_t> found = find(keloHome);
    for (pid_t pid : found) {
        LOG4CXX_WARN(leftoverDaemonsLogger(), "The agent " << deadAgent << " that served the stack folder " << keloHome.c_str()
                                            << " has ended; its daemon " << programOf(pid) << " (process " << pid
                                            << ") still ran and is ended.");
        tep::terminateProcessTree(pid);
    }
    return found.size();
}

}  // namespace leftover_daemons
