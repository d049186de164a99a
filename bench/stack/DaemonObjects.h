#ifndef BENCH_DAEMONOBJECTS_H
#define BENCH_DAEMONOBJECTS_H

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

// The live counted objects of a stack's daemons, as each logs them when it
// takes a hang-up: "Counted objects alive in process <pid>: <n>".
namespace bench {

// True for the programs that log the line (the director, the session and
// instance managers, the repository service).
bool logsLiveObjects(const std::string& program);

// Sends each process a hang-up and reads its line from the files of the logs
// folder, waiting at most timeoutMs for all of them. A process is only sent
// one once it has blocked the hang-up (its watch thread takes it): one that
// is still starting would end by it. The result holds the processes that
// answered.
std::map<pid_t, long long> liveObjectsOf(const std::string& logsFolder, const std::vector<pid_t>& daemons,
                                         int timeoutMs = 10000);

}  // namespace bench

#endif
