/*
 * Sums up, per program, what the stack's processes use, and judges one such sum against a later
 * one. A reading is repeated until its process and descriptor counts hold still; only then are the
 * daemons asked for their live objects, which are added to that same reading. The comparison lets
 * the counts decide the result, while memory growth is only reported. Nothing is kept between
 * calls: all state travels in the Reading map.
 */
#include "bench/stack/SoakReadings.h"

#include "bench/stack/DaemonObjects.h"
#include "bench/stack/StackClient.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace bench {

namespace {

// Processes of one program share an entry keyed by the last part of its path, so two processes
// with 24 descriptors each give 2 and 48. Pids are added to daemons without emptying it first;
// that is left to the caller.
Reading readStack(const testing_util::LocalStack& stack, std::map<pid_t, std::string>* daemons = nullptr) {
    Reading reading;
    for (pid_t pid : stack.processesInFolder()) {
        std::string program = programOf(pid);
        program = program.substr(program.rfind('/') + 1);
        const long rss = memoryOf(pid).rss;
        const int descriptors = openDescriptors(pid);
        // This must come before reading[program], which would create an entry with no processes
        // and so change the map size that sameCounts() compares.
        if (program.empty() || rss < 0 || descriptors < 0) continue;  // ended meanwhile
        Usage& usage = reading[program];
        ++usage.processes;
        usage.rssKb += rss;
        usage.descriptors += descriptors;
        if (daemons && logsLiveObjects(program)) (*daemons)[pid] = program;
    }
    return reading;
}

// Memory is left out because it can move while the stack is idle, and the readings might then not
// agree. Equal sizes and every program of a found in b mean that both hold the same programs.
bool sameCounts(const Reading& a, const Reading& b) {
    if (a.size() != b.size()) return false;
    for (const auto& entry : a) {
        auto other = b.find(entry.first);
        if (other == b.end() || other->second.processes != entry.second.processes ||
            other->second.descriptors != entry.second.descriptors)
            return false;
    }
    return true;
}

}  // namespace

Reading settledReading(const testing_util::LocalStack& stack) {
    std::map<pid_t, std::string> daemons;
    Reading last = readStack(stack);
    // When no two neighbouring readings agree, the loop runs out and the newest one is used as it
    // is.
    for (int tries = 0; tries < 20; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The pids must belong to the reading kept in last; one from an earlier try may have ended
        // since.
        daemons.clear();
        Reading next = readStack(stack, &daemons);
        const bool settled = sameCounts(last, next);
        last = next;
        if (settled) break;
    }
    std::vector<pid_t> pids;
    for (const auto& daemon : daemons) pids.push_back(daemon.first);
    for (const auto& answer : liveObjectsOf(stack.file("logs"), pids)) {
        Usage& usage = last[daemons[answer.first]];
        // The count starts at -1, so it is lifted to 0 before the first answer is added: answers
        // of 3 and 4 give 7, not 6. Without an answer it stays -1, which compare() fails for a
        // daemon.
        usage.objects = std::max(usage.objects, 0LL) + answer.second;
    }
    return last;
}

void print(long long tasks, const char* label, const Reading& reading) {
    for (const auto& entry : reading) {
        std::printf("%10lld  %-9s %-16s %2d process%s  %8ld kB resident  %4d descriptors", tasks, label,
                    entry.first.c_str(), entry.second.processes, entry.second.processes == 1 ? "  " : "es",
                    entry.second.rssKb, entry.second.descriptors);
        if (entry.second.objects >= 0) std::printf("  %7lld objects", entry.second.objects);
        std::printf("\n");
    }
}

bool compare(const Reading& warm, const Reading& last, double& worstGrowth, bool processesMayVary) {
    bool countsKept = true;
    worstGrowth = 0;
    // A daemon holds a descriptor for each peer process: with a peer more
    // or fewer, its descriptors say nothing.
    bool sameProcesses = warm.size() == last.size();
    for (const auto& entry : last) {
        auto before = warm.find(entry.first);
        if (before == warm.end() || before->second.processes != entry.second.processes) sameProcesses = false;
    }
    const bool descriptorsCompared = sameProcesses || !processesMayVary;
    std::printf("\n%-16s %12s %12s %8s %12s %12s %10s %10s\n", "after warm-up", "resident kB", "at the end", "growth",
                "descriptors", "at the end", "objects", "at the end");
    for (const auto& entry : last) {
        auto before = warm.find(entry.first);
        // A program first seen after the warm-up is measured against zero processes and
        // descriptors, so in a plain run it counts as growth.
        const Usage start = before == warm.end() ? Usage() : before->second;
        const Usage& end = entry.second;
        // From 1000 kB to 1040 kB is 4.0 %. A start of 0 kB gives 0 instead of a division by zero.
        const double growth = start.rssKb > 0 ? 100.0 * (end.rssKb - start.rssKb) / start.rssKb : 0;
        std::printf("%-16s %12ld %12ld %7.1f%% %12d %12d %10lld %10lld\n", entry.first.c_str(), start.rssKb, end.rssKb,
                    growth, start.descriptors, end.descriptors, start.objects, end.objects);
        // The skip also keeps this program's memory out of worstGrowth and its objects out of the
        // checks below.
        if (processesMayVary && end.processes != start.processes) {
            std::printf("  %s: not compared (%d processes, %d after the warm-up)\n", entry.first.c_str(), end.processes,
                        start.processes);
            continue;
        }
        worstGrowth = std::max(worstGrowth, growth);
        if (descriptorsCompared && (end.descriptors > start.descriptors || end.processes > start.processes)) {
            std::printf("  %s: %d descriptors in %d processes, %d in %d after the warm-up\n", entry.first.c_str(),
                        end.descriptors, end.processes, start.descriptors, start.processes);
            countsKept = false;
        }
        // With 70 objects after the warm-up, 270 at the end pass and 271 fail. A start of -1 gives
        // no base to compare with.
        if (start.objects >= 0 && end.objects > start.objects + OBJECT_GROWTH_ALLOWED) {
            std::printf("  %s: %lld live objects, %lld after the warm-up (at most %lld more allowed)\n",
                        entry.first.c_str(), end.objects, start.objects, OBJECT_GROWTH_ALLOWED);
            countsKept = false;
        }
        if (logsLiveObjects(entry.first) && end.objects < 0) {
            std::printf("  %s: no live-object count logged\n", entry.first.c_str());
            countsKept = false;
        }
    }
    if (!descriptorsCompared) std::printf("the stack's processes changed: descriptors not compared\n");
    // Missing the memory aim is printed but leaves countsKept, and so the result, unchanged.
    std::printf("largest memory growth after the warm-up: %.1f%% (aim < 5%%): %s\n", worstGrowth,
                worstGrowth < 5 ? "met" : "not met");
    std::printf("every descriptor and process given back, live objects kept: %s\n", countsKept ? "yes" : "no");
    return countsKept;
}

}  // namespace bench
