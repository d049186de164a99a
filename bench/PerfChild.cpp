/*
 * Runs perf as a child process held by one pointer, which is set only between start and stop; a
 * new start ends the earlier run first.
 */
#include "bench/PerfChild.h"

#include "testing/ChildProcess.h"

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace bench {

PerfChild::PerfChild() = default;

PerfChild::~PerfChild() { stop(); }

bool perfInstalled() { return std::system("command -v perf > /dev/null") == 0; }

void PerfChild::start(const std::string& arguments, const std::string& folder, const std::string& outputFile,
                      int attachMs) {
    stop();
    // The exec puts perf in the shell's place, so the SIGINT sent to this pid reaches perf itself.
    perf_.reset(new testing_util::ChildProcess({"/bin/sh", "-c", "exec perf " + arguments}, {}, folder, outputFile));
    std::this_thread::sleep_for(std::chrono::milliseconds(attachMs));
}

bool PerfChild::stop() {
    if (!perf_) return false;
    ::kill(perf_->pid(), SIGINT);
    perf_->wait(120000);
    perf_.reset();
    return true;
}

}  // namespace bench
