#ifndef SERVERS_TEP_DAEMON_SERVICE_TASKTIMING_H
#define SERVERS_TEP_DAEMON_SERVICE_TASKTIMING_H

#include <array>
#include <cstdint>

namespace tep {

// A task's run time as its result carries it: "start end elapsed", the
// start and end in seconds of the epoch and the microseconds between, in
// decimal; null-terminated (the largest values take 62 characters).
std::array<char, 72> taskTimingText(int64_t start, int64_t end, uint64_t elapsed);

}  // namespace tep

#endif
