#ifndef BENCH_CHAOSSOAK_H
#define BENCH_CHAOSSOAK_H

// The soak's chaos form: one recoverable session runs the tasks in rounds
// while a seeded schedule kills -9 a service process, an instance manager or
// the session manager when the results received pass its points.
#include "testing/LocalStack.h"

#include <string>

namespace bench {

struct ChaosPlan {
    long long tasks = 0;
    long long every = 0;      // tasks between two readings
    int round = 0;            // tasks sent before their results are fetched
    int kills = 0;            // in the schedule, the three kinds in turn
    unsigned seed = 0;
};

// Before the stack starts: an instance manager killed before it registered
// leaves its host open for the next start. By default such an end blocks the
// host, and the stack has one: every later task would wait for good.
bool prepareChaosProfile(const testing_util::LocalStack& stack);

// Runs the plan on the started stack as the user: 0 when every task's result
// came back and none twice beyond the redeliveries a session manager's kill
// allows, and every count was kept after the warm-up; 1 otherwise.
int runChaos(testing_util::LocalStack& stack, const std::string& user, const std::string& password,
             const ChaosPlan& plan);

}  // namespace bench

#endif
