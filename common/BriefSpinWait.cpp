/*
 * Works out how long a thread may spin before it sleeps, from how its earlier waits ended. begin()
 * notes the start and gives the budget; found() raises it after a successful spin, and woke()
 * restores or halves it after a sleep, using the start that begin() noted. Spinning also needs an
 * idle processor, judged from a shared look at the system's load.
 */
#include "common/BriefSpinWait.h"

#include "base/VorLogger.h"
#include "common/BoundedSetting.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace briefspin {

const char* const SPIN_WAIT_SETTING = "KELO_SPIN_WAIT_US";

namespace {

VOR_LOGGER(spinWaitLogger, "common.BriefSpinWait")

constexpr uint64_t IDLE_LOOK_EVERY_NS = 10 * 1000 * 1000;

unsigned processorsOfThisProcess() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

bool readProcessorIdle() {
    static const unsigned processors = processorsOfThisProcess();
    // On a single processor a spinning thread would hold up the very thread it waits for.
    if (processors < 2) return false;
    // Kept open: each read from the start gives the figures of that moment,
    // one system call a look instead of three.
    static const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[128];
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    if (got <= 0) return false;
    text[got] = '\0';
    return runningBelow(text, processors);
}

}  // namespace

uint32_t parseSpinWaitUs(const char* text, bool* rejected) {
    return boundedsetting::parse(text, 0, MAX_SPIN_WAIT_US, DEFAULT_SPIN_WAIT_US, rejected);
}

uint32_t longestSpinNs() {
    static const uint32_t longest =
        boundedsetting::fromEnvironment(SPIN_WAIT_SETTING, 0, MAX_SPIN_WAIT_US, DEFAULT_SPIN_WAIT_US,
                                        spinWaitLogger()) *
        1000;
    return longest;
}

// For "3/250", 4 processors give true and 3 give false. Text of another form gives false, which
// means no spinning.
bool runningBelow(const char* loadText, unsigned processors) {
    // "0.52 0.58 0.59 3/250 12345": the fourth field's first number.
    const char* field = loadText;
    for (int spaces = 0; spaces < 3; ++spaces) {
        field = std::strchr(field, ' ');
        if (field == nullptr) return false;
        ++field;
    }
    char* end = nullptr;
    const unsigned long running = std::strtoul(field, &end, 10);
    if (end == field || *end != '/') return false;
    return running < processors;
}

bool processorIdle() {
    static std::atomic<uint64_t> lookedAt{0};
    static std::atomic<bool> idle{false};
    const uint64_t now = nowNs();
    uint64_t last = lookedAt.load(std::memory_order_relaxed);
    // One thread looks again; the others go by the last look meanwhile.
    if (now - last >= IDLE_LOOK_EVERY_NS &&
        lookedAt.compare_exchange_strong(last, now, std::memory_order_relaxed))
        idle.store(readProcessorIdle(), std::memory_order_relaxed);
    return idle.load(std::memory_order_relaxed);
}

SpinWait& ofThisThread() {
    thread_local SpinWait spins;
    return spins;
}

uint32_t SpinWait::begin() {
    if (longestNs_ == 0) return 0;
    // Noted even when no spin follows, because woke() measures the wait from here.
    waitStartNs_ = nowNs();
    if (budgetNs_ == 0 || !idle_()) return 0;
    return std::min(budgetNs_, longestNs_);
}

// Comparing with half the limit avoids an overflow: with a limit of 50000, 20000 becomes 40000,
// then 50000.
void SpinWait::found() { budgetNs_ = budgetNs_ >= longestNs_ / 2 ? longestNs_ : budgetNs_ * 2; }

void SpinWait::woke(bool came) {
    if (longestNs_ == 0) return;
    if (came && nowNs() - waitStartNs_ <= 2 * static_cast<uint64_t>(longestNs_)) {
        budgetNs_ = longestNs_;
        return;
    }
    // A long or fruitless wait halves the budget, down to 0. From 0, a wait that ends within twice
    // the limit brings back the full budget above.
    budgetNs_ = std::min(budgetNs_, longestNs_) / 2;
    if (budgetNs_ < SHORTEST_NS) budgetNs_ = 0;
}

}  // namespace briefspin
