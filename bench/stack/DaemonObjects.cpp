/*
 * Asks running daemons for their live object counts by signal and gathers the answers from their
 * log files. The sizes of the logs are noted first, then each process that blocks the hang-up is
 * sent one, and the logs are polled until every signalled process has a whole line or the time is
 * up. Noting the sizes before the signals lets the search begin behind the lines already logged.
 */
#include "bench/stack/DaemonObjects.h"

#include "testing/TempDir.h"

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace bench {

namespace {

const char* const LINE = "Counted objects alive in process ";

// The hang-up is blocked in the process's main thread: set once the daemon's
// hang-up watch is in place.
bool blocksHangUp(pid_t pid) {
    // Signal n is bit n-1 of this hexadecimal mask, so SIGHUP (1) is the lowest bit: a mask ending
    // in 1 passes, one ending in 2 does not.
    std::istringstream lines(testing_util::readFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, 7, "SigBlk:") == 0) return (std::strtoull(line.c_str() + 7, nullptr, 16) & 1u) != 0;
    // Without a mask line the process counts as not blocking, so it is not signalled.
    return false;
}

long long sizeOf(const std::string& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : 0;
}

// The log files of the folder, each with its size now.
std::map<std::string, long long> logFiles(const std::string& folder) {
    std::map<std::string, long long> files;
    DIR* entries = ::opendir(folder.c_str());
    if (!entries) return files;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".log") == 0)
            files[folder + "/" + name] = sizeOf(folder + "/" + name);
    }
    ::closedir(entries);
    return files;
}

// What the file holds past the offset (all of it when it rolled over meanwhile).
std::string tailOf(const std::string& file, long long offset) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(0, std::ios::end);
    const long long size = static_cast<long long>(in.tellg());
    // A file that could not be opened gives -1 here.
    if (size < 0) return "";
    in.seekg(size >= offset ? offset : 0);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes each waited-for process's last whole line from the text.
void readLines(const std::string& text, const std::set<pid_t>& waited, std::map<pid_t, long long>& found) {
    for (size_t at = text.find(LINE); at != std::string::npos; at = text.find(LINE, at + 1)) {
        char* end = nullptr;
        const pid_t pid = static_cast<pid_t>(std::strtol(text.c_str() + at + std::strlen(LINE), &end, 10));
        if (!waited.count(pid) || end[0] != ':' || end[1] != ' ') continue;
        char* last = nullptr;
        const long long objects = std::strtoll(end + 2, &last, 10);
        // The line break proves the number complete: "12" at the end of the text may be the start
        // of "125". A later match replaces an earlier one.
        if (last != end + 2 && *last == '\n') found[pid] = objects;
    }
}

}  // namespace

bool logsLiveObjects(const std::string& program) {
    return program == "lum" || program == "ork" || program == "tep" || program == "bax";
}

std::map<pid_t, long long> liveObjectsOf(const std::string& logsFolder, const std::vector<pid_t>& daemons,
                                         int timeoutMs) {
    const std::map<std::string, long long> before = logFiles(logsFolder);
    std::set<pid_t> waited;
    std::map<pid_t, long long> found;
    for (pid_t pid : daemons)
        if (blocksHangUp(pid) && ::kill(pid, SIGHUP) == 0) waited.insert(pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Only waited processes enter found, so equal sizes mean all have answered; with none
    // signalled the loop ends at once.
    while (found.size() < waited.size() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (const auto& file : logFiles(logsFolder)) {
            auto earlier = before.find(file.first);
            readLines(tailOf(file.first, earlier == before.end() ? 0 : earlier->second), waited, found);
        }
    }
    return found;
}

}  // namespace bench
