#include "common/sync/BriefSpinWait.h"

#include "base/VorLogger.h"
#include "common/text/BoundedSetting.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace briefspin {

const char* const SPIN_WAIT_SETTING = "KELO_SPIN_WAIT_US";

namespace {

VOR_LOGGER(spinWaitLogger, "common.BriefSpinWait")

// The running count is of one moment; idle times need a span of several of
// the statistics' 10 ms ticks.
constexpr uint64_t RUNNING_LOOK_EVERY_NS = 10 * 1000 * 1000;
constexpr uint64_t IDLE_TIME_LOOK_EVERY_NS = 50 * 1000 * 1000;

// The processors this process may run on, and whether they are all the
// machine's (then the machine's running count tells).
struct Affinity {
    std::vector<unsigned> processors;
    unsigned count = 1;
    bool wholeMachine = true;
};

const Affinity& affinityOfThisProcess() {
    // Never destroyed: the messaging workers spin until the process has
    // ended, after the static destructors have run.
    static const Affinity& affinity = *[] {
        Affinity* found = new Affinity;
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) != 0) {
            found->count = online > 0 ? static_cast<unsigned>(online) : 1;
            return found;
        }
        for (unsigned processor = 0; processor < CPU_SETSIZE; ++processor)
            if (CPU_ISSET(processor, &set)) found->processors.push_back(processor);
        found->count = std::max<unsigned>(1, static_cast<unsigned>(found->processors.size()));
        found->wholeMachine = online <= 0 || found->processors.size() >= static_cast<size_t>(online);
        return found;
    }();
    return affinity;
}

// Reads a file kept open from its start into the buffer, terminated; false
// when it cannot. Each read from the start gives the figures of that moment,
// one system call a look instead of three.
bool readFromStart(int fd, char* text, size_t size) {
    if (fd < 0) return false;
    const ssize_t got = ::pread(fd, text, size - 1, 0);
    if (got <= 0) return false;
    text[got] = '\0';
    return true;
}

bool readRunningBelow(unsigned processors) {
    static const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    char text[128];
    return readFromStart(fd, text, sizeof text) && runningBelow(text, processors);
}

// The processors' idle time since the last reading; the first reading only
// starts the span.
bool readIdleSinceLastLook(const std::vector<unsigned>& processors) {
    static std::mutex lock;
    static ProcessorTicks last;
    static char text[32768];
    static const int fd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    // Only a look that took longer than the span between looks meets another.
    std::lock_guard<std::mutex> guard(lock);
    ProcessorTicks now;
    if (!readFromStart(fd, text, sizeof text) || !processorTicks(text, processors, now)) return false;
    const bool idle = idleBetween(last, now);
    last = now;
    return idle;
}

// With two processors or fewer, a spinning thread holds a processor that
// the thread it waits for (in this process or the next one on the road)
// needs: bound to two, a synchronous task's median round trip was 5 to 15%
// longer with the spin than without, and throughput no better.
constexpr unsigned FEWEST_PROCESSORS_TO_SPIN = 3;

bool readProcessorIdle() {
    const Affinity& affinity = affinityOfThisProcess();
    if (affinity.count < FEWEST_PROCESSORS_TO_SPIN) return false;
    if (affinity.wholeMachine) return readRunningBelow(affinity.count);
    return readIdleSinceLastLook(affinity.processors);
}

// The next number of a statistics line, skipping the blanks before it.
bool nextNumber(const char*& at, uint64_t& value) {
    while (*at == ' ') ++at;
    if (*at < '0' || *at > '9') return false;
    char* end = nullptr;
    value = std::strtoull(at, &end, 10);
    at = end;
    return true;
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

bool processorTicks(const char* statText, const std::vector<unsigned>& processors, ProcessorTicks& ticks) {
    ticks = ProcessorTicks();
    for (const char* line = statText; line != nullptr; line = std::strchr(line, '\n')) {
        if (*line == '\n') ++line;
        // "cpu3 236043 731 81611 103180 22177 0 2445 8971 0 0": user, nice,
        // system, idle, iowait, irq, softirq, steal; guest time is in user.
        if (std::strncmp(line, "cpu", 3) != 0 || line[3] < '0' || line[3] > '9') continue;
        char* end = nullptr;
        const unsigned long processor = std::strtoul(line + 3, &end, 10);
        if (*end != ' ' || std::find(processors.begin(), processors.end(), processor) == processors.end()) continue;
        const char* at = end;
        uint64_t fields[8] = {};
        int read = 0;
        while (read < 8 && nextNumber(at, fields[read])) ++read;
        // Kernels before the iowait field have four.
        if (read < 4) return false;
        for (int field = 0; field < read; ++field) ticks.total += fields[field];
        ticks.idle += fields[3] + fields[4];
        ++ticks.processors;
    }
    return ticks.processors > 0;
}

bool idleBetween(const ProcessorTicks& before, const ProcessorTicks& after) {
    if (before.processors == 0 || before.processors != after.processors) return false;
    if (after.total <= before.total || after.idle < before.idle) return false;
    const uint64_t idle = after.idle - before.idle;
    const uint64_t total = after.total - before.total;
    // idle >= total / processors: on the average one of them idle, as the
    // running count below the processors says of one moment.
    return idle * after.processors >= total;
}

bool processorIdle() {
    static std::atomic<uint64_t> lookedAt{0};
    static std::atomic<bool> idle{false};
    static const uint64_t lookEveryNs =
        affinityOfThisProcess().wholeMachine ? RUNNING_LOOK_EVERY_NS : IDLE_TIME_LOOK_EVERY_NS;
    const uint64_t now = nowNs();
    uint64_t last = lookedAt.load(std::memory_order_relaxed);
    // One thread looks again; the others go by the last look meanwhile.
    if (now - last >= lookEveryNs &&
        lookedAt.compare_exchange_strong(last, now, std::memory_order_relaxed))
        idle.store(readProcessorIdle(), std::memory_order_relaxed);
    return idle.load(std::memory_order_relaxed);
}

SpinWait& ofThisThread() {
    thread_local SpinWait spins;
    return spins;
}

uint32_t SpinWait::begin() {
    spun_ = false;
    if (longestNs_ == 0) return 0;
    waitStartNs_ = nowNs();
    if (budgetNs_ == 0 || !idle_()) return 0;
    spun_ = true;
    return std::min(budgetNs_, longestNs_);
}

void SpinWait::judge(bool foundIt) {
    if (foundIt && !pays_) {
        pays_ = true;
        judged_ = foundOfJudged_ = 0;
        return;
    }
    ++judged_;
    foundOfJudged_ += foundIt ? 1 : 0;
    if (judged_ < SPINS_JUDGED) return;
    pays_ = foundOfJudged_ * 8u >= SPINS_JUDGED;
    judged_ = foundOfJudged_ = 0;
}

void SpinWait::found() {
    judge(true);
    budgetNs_ = budgetNs_ >= longestNs_ / 2 ? longestNs_ : budgetNs_ * 2;
}

void SpinWait::woke(bool came) {
    if (longestNs_ == 0) return;
    if (spun_) judge(false);
    if (came && nowNs() - waitStartNs_ <= 2 * static_cast<uint64_t>(longestNs_) &&
        (pays_ || ++shortSinceProbe_ >= PROBE_EVERY)) {
        shortSinceProbe_ = 0;
        budgetNs_ = longestNs_;
        return;
    }
    budgetNs_ = std::min(budgetNs_, longestNs_) / 2;
    if (budgetNs_ < SHORTEST_NS) budgetNs_ = 0;
}

}  // namespace briefspin
