#ifndef BENCH_SOAKREADINGS_H
#define BENCH_SOAKREADINGS_H

// What the soak reads of its stack: per program, the processes, their
// resident memory, open descriptors and (for the daemons) live counted
// objects, and the check of the last reading against the one after warm-up.
#include "testing/LocalStack.h"

#include <map>
#include <string>

namespace bench {

// A program's processes, added up.
struct Usage {
    int processes = 0;
    long rssKb = 0;
    int descriptors = 0;
    long long objects = -1;  // -1: a program that does not log them, or none answered
};
using Reading = std::map<std::string, Usage>;

// A reading once the stack is quiet: two readings half a second apart agree
// on every count (at most 10 s); then the daemons' live objects.
Reading settledReading(const testing_util::LocalStack& stack);

void print(long long tasks, const char* label, const Reading& reading);

// How many more live counted objects a daemon may hold at the end than after
// the warm-up: caches and pools that fill on their own schedule.
constexpr long long OBJECT_GROWTH_ALLOWED = 200;

// The change from the warm-up's reading to the last, per program, printed;
// false when a descriptor or process count grew, or a daemon's live objects
// grew by more than OBJECT_GROWTH_ALLOWED. The largest memory growth is
// given in worstGrowth (percent). With processesMayVary (a run that kills
// processes, whose replacements start as the load asks), a program whose
// process count changed is shown and not compared, and no descriptors are
// once any count changed.
bool compare(const Reading& warm, const Reading& last, double& worstGrowth, bool processesMayVary = false);

}  // namespace bench

#endif
