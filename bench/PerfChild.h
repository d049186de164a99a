#ifndef BENCH_PERFCHILD_H
#define BENCH_PERFCHILD_H

#include <memory>
#include <string>

namespace testing_util {
class ChildProcess;
}

// One perf program run beside a benchmark's phase: started with its
// arguments, given time to attach, and ended with SIGINT, on which it writes
// what it gathered.
namespace bench {

// Whether the perf program is on the PATH.
bool perfInstalled();

class PerfChild {
public:
    PerfChild();
    ~PerfChild();  // stops it when it still runs
    PerfChild(const PerfChild&) = delete;
    PerfChild& operator=(const PerfChild&) = delete;

    // "perf <arguments>" in folder, its own output to outputFile; returns
    // after attachMs.
    void start(const std::string& arguments, const std::string& folder, const std::string& outputFile, int attachMs);
    // Ends it and waits for it; false when none ran.
    bool stop();

private:
    std::unique_ptr<testing_util::ChildProcess> perf_;
};

}  // namespace bench

#endif
