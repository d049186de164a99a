#ifndef BENCH_STACKCLIENT_H
#define BENCH_STACKCLIENT_H

// What the benchmarks of the whole stack share as its client: sessions of
// "vorping4.0", no-op tasks numbered from 1, a tally of the results, and the
// memory and descriptors of a stack process.
#include "testing/LocalStack.h"
#include "SDK/cpp/kelo.h"

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

extern const char* const SESSION_TYPE;  // "UnrecoverableNoHistoricalData"
constexpr int PAYLOAD = 1024;

// Every task number 1..n came back exactly once.
class Tally {
public:
    explicit Tally(int n) : seen_(n + 1, 0) {}
    // A result of that task number from the service process with that id.
    void add(int task, int servicePid);
    // False, with what went wrong, unless each number came once.
    bool allOnce(std::string& problem) const;
    // The service processes that answered.
    int services() const { return static_cast<int>(services_.size()); }
    // When a service process answered first that had not answered before;
    // the clock's epoch until one did.
    std::chrono::steady_clock::time_point lastNewService() const { return lastNewService_; }

private:
    std::vector<int> seen_;
    int outside_ = 0;
    std::set<int> services_;
    std::chrono::steady_clock::time_point lastNewService_;
};

// Lays the stack's folder out, runs prepare on it (when given), reads the
// diagnostic client's credential and starts the agent; KELO_HOME names the
// folder from then on. False, with what went wrong on the error output,
// when a step failed.
bool startStack(testing_util::LocalStack& stack, std::string& user, std::string& password,
                const std::function<bool()>& prepare = nullptr);

kelo::Session* openSession(kelo::Connection& connection, const char* name, int flags);
// A task of that number that the service spends the run time on without
// working (0: a no-op task), PAYLOAD bytes asked back.
void send(kelo::Session& session, int task, int inputSize = PAYLOAD, int runTimeMs = 0);
// Reads each result's task number into the tally; false on a failed task.
bool take(kelo::EnumItems& results, Tally& tally, int& taken);

// A process's resident sizes in kB from /proc/<pid>/status (-1 when gone).
struct Memory {
    long rss = -1;
    long hwm = -1;
};
Memory memoryOf(pid_t pid);
// The descriptors the process holds open (-1 when gone).
int openDescriptors(pid_t pid);
// The path of the program the process runs (the first word of its command line).
std::string programOf(pid_t pid);

}  // namespace bench

#endif
