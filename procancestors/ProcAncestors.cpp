#include "procancestors/ProcAncestors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

namespace procancestors {

bool parseStat(const std::string& text, ProcessInfo& info) {
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream fields(text.substr(close + 1));
    std::vector<std::string> after;
    std::string field;
    while (fields >> field) after.push_back(field);
    // after[0] is field 3 (the state).
    const size_t parentIndex = 4 - 3;
    const size_t startIndex = 22 - 3;
    if (after.size() <= startIndex) return false;
    try {
        size_t used = 0;
        const unsigned long parent = std::stoul(after[parentIndex], &used);
        if (used != after[parentIndex].size()) return false;
        const unsigned long long start = std::stoull(after[startIndex], &used);
        if (used != after[startIndex].size()) return false;
        info.parent = static_cast<uint32_t>(parent);
        info.startTime = start;
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

StatResult readProcStat(uint32_t pid, ProcessInfo& info) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return StatResult::OPEN_FAILED;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return StatResult::READ_FAILED;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return parseStat(text, info) ? StatResult::OK : StatResult::READ_FAILED;
}

bool collectAncestors(uint32_t self, const StatReader& readStat, std::vector<uint32_t>& ids) {
    ids.clear();
    ProcessInfo info;
    if (readStat(self, info) != StatResult::OK) return false;
    uint64_t childStart = info.startTime;
    uint32_t pid = self;
    for (;;) {
        const StatResult result = readStat(pid, info);
        // An ancestor that has gone (or the id 0) ends the walk.
        if (result == StatResult::OPEN_FAILED) break;
        if (result != StatResult::OK) {
            ids.clear();
            return false;
        }
        // Started after its child: the id was given to a newer process.
        if (info.startTime > childStart) break;
        ids.push_back(pid);
        pid = info.parent;
        childStart = info.startTime;
    }
    return true;
}

}  // namespace procancestors
