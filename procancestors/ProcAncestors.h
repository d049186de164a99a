#ifndef PROCANCESTORS_PROCANCESTORS_H
#define PROCANCESTORS_PROCANCESTORS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The ids of a process and of its ancestors, nearest first.
namespace procancestors {

struct ProcessInfo {
    uint32_t parent = 0;
    uint64_t startTime = 0;  // clock ticks after boot
};

enum class StatResult { OK, OPEN_FAILED, READ_FAILED };

// One process's parent and start time.
typedef std::function<StatResult(uint32_t pid, ProcessInfo& info)> StatReader;

// Parses the text of /proc/<pid>/stat: the fields after the last ")" (the
// command name may hold any character), field 4 the parent, field 22 the
// start time.
bool parseStat(const std::string& text, ProcessInfo& info);
// Reads /proc/<pid>/stat.
StatResult readProcStat(uint32_t pid, ProcessInfo& info);

// The own process first, then each parent while it can be opened and is
// not younger than its child (a younger one holds a reused id). False when
// the own process, or an ancestor that could be opened, cannot be read.
bool collectAncestors(uint32_t self, const StatReader& readStat, std::vector<uint32_t>& ids);

}  // namespace procancestors

#endif
