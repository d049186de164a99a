/*
 * Turns the socket calls that perf records for four kinds of process into a median time for each
 * hop of a round trip. HopTrace::start() notes which thread has which role and sets perf going;
 * stop() ends it and passes the trace through parseTrace and then hopsOf. parseTrace yields calls
 * in time order, and hopsOf depends on that order, as it walks them once against CHAIN. The thread
 * map filled by start() is what links a line of the trace to a role.
 */
#include "bench/stack/HopTrace.h"

#include "bench/Percentile.h"
#include "testing/Regex.h"
#include "testing/TempDir.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace bench {

namespace {

// The pattern in parseTrace names the same eight calls. One added only here would be traced and
// then dropped, and a new name must also fit the prefix test there that tells writes from reads.
const char* const SOCKET_CALLS = "read,readv,recvfrom,recvmsg,write,writev,sendto,sendmsg";

struct Step {
    Role role;
    bool write;
};

// The input's way to the service and the result's way back.
const Step CHAIN[] = {
    {Role::CLIENT, true},           {Role::SESSION_MANAGER, false}, {Role::SESSION_MANAGER, true},
    {Role::INSTANCE_MANAGER, false}, {Role::INSTANCE_MANAGER, true}, {Role::SERVICE, false},
    {Role::SERVICE, true},          {Role::INSTANCE_MANAGER, false}, {Role::INSTANCE_MANAGER, true},
    {Role::SESSION_MANAGER, false}, {Role::SESSION_MANAGER, true},  {Role::CLIENT, false},
};
// Twelve steps have eleven gaps between them; the client's pause before its next send makes the
// twelfth hop, so HOP_NAMES needs exactly STEPS entries.
const size_t STEPS = sizeof CHAIN / sizeof CHAIN[0];

// The hop that ends at each step, and the one from the client's read of the
// result to its next send.
const char* const HOP_NAMES[] = {
    "client -> session manager",
    "session manager: input to instance manager",
    "session manager -> instance manager",
    "instance manager: input to service",
    "instance manager -> service",
    "service: read to result written",
    "service -> instance manager",
    "instance manager: result to session manager",
    "instance manager -> session manager",
    "session manager: result to client",
    "session manager -> client",
    "client: result read to next send",
};

// A snapshot of the threads alive now; empty when the folder can't be opened, for instance because
// the process has ended.
std::vector<pid_t> threadsOf(pid_t pid) {
    std::vector<pid_t> tids;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.') tids.push_back(static_cast<pid_t>(std::atoi(entry->d_name)));
        ::closedir(dir);
    }
    return tids;
}

}  // namespace

// Follows one chain at a time. A client send of sufficient size starts a new chain wherever the
// last one stood, and a call that isn't the expected step is passed over without breaking the
// chain.
std::vector<Hop> hopsOf(const std::vector<SocketCall>& calls, long minimumBytes, int& matched) {
    std::vector<std::vector<double>> spans(STEPS);
    matched = 0;
    size_t next = 0;  // the step expected; 0: a client send
    std::vector<double> at(STEPS);
    double completedAt = -1;  // the client's read of the last whole chain
    for (const SocketCall& call : calls) {
        // With a positive minimum this drops failed calls too, as their result is negative.
        if (call.bytes < minimumBytes) continue;
        const bool clientSend = call.role == Role::CLIENT && call.write;
        if (clientSend) {
            // The pause is taken at the very next send, whether or not that send's own chain
            // completes. Clearing completedAt then keeps a later send from measuring from the same
            // read again.
            if (completedAt >= 0) spans[STEPS - 1].push_back(call.atUs - completedAt);
            completedAt = -1;
            at[0] = call.atUs;
            next = 1;
            continue;
        }
        if (next == 0 || call.role != CHAIN[next].role || call.write != CHAIN[next].write) continue;
        at[next++] = call.atUs;
        if (next < STEPS) continue;
        // Spans are added only once the last step is in, so a chain broken off leaves no partial
        // hops. Steps at 0, 10 and 25 us give 10 for the first hop and 15 for the second.
        for (size_t step = 1; step < STEPS; ++step) spans[step - 1].push_back(at[step] - at[step - 1]);
        ++matched;
        completedAt = call.atUs;
        next = 0;
    }
    std::vector<Hop> hops;
    for (size_t step = 0; step < STEPS; ++step) hops.push_back({HOP_NAMES[step], percentile(spans[step], 0.5)});
    return hops;
}

// Lines such as
//   12.345 ( 0.004 ms): ork/4242 writev(fd: 12, vec: 0x7f.., vlen: 2)   = 1100
//   12.345 ( 0.050 ms): tep/4243  ... [continued]: read())             = 1100
std::vector<SocketCall> parseTrace(const std::string& text, const std::map<pid_t, Role>& roles) {
    // The groups are start, duration (may be empty), thread id, call and result. A line with "?"
    // for its start doesn't match and is left out.
    static const testing_util::Regex LINE(
        R"(^\s*([0-9.]+) \(\s*([0-9.]*)\s*ms\): [^/]*/([0-9]+) .*?\b(read|readv|recvfrom|recvmsg|write|writev|sendto|sendmsg)\(.*= (-?[0-9]+))");
    std::vector<SocketCall> calls;
    std::istringstream lines(text);
    testing_util::RegexMatch match;
    for (std::string line; std::getline(lines, line);) {
        if (!testing_util::regexSearch(line, match, LINE)) continue;
        const auto role = roles.find(static_cast<pid_t>(std::atol(match[3].str().c_str())));
        if (role == roles.end()) continue;
        SocketCall call;
        const std::string name = match[4].str();
        call.write = name.rfind("write", 0) == 0 || name.rfind("send", 0) == 0;
        const double startMs = std::atof(match[1].str().c_str());
        const double durationMs = match[2].length() ? std::atof(match[2].str().c_str()) : 0;
        // A read counts when its data arrived, that is when it returned.
        call.atUs = (call.write ? startMs : startMs + durationMs) * 1000;
        call.role = role->second;
        call.bytes = std::atol(match[5].str().c_str());
        calls.push_back(call);
    }
    // The trace needn't be in this order: a read that began before a write may return after it.
    // Equal times keep the order of the text.
    std::stable_sort(calls.begin(), calls.end(),
                     [](const SocketCall& a, const SocketCall& b) { return a.atUs < b.atUs; });
    return calls;
}

void printHops(const std::vector<Hop>& hops, double p50Us, int matched, int roundTrips) {
    std::printf("hops of a round trip (traced; p50 %.1f us): %d of %d round trips seen whole\n", p50Us, matched,
                roundTrips);
    // Medians don't add up in general, so this sum can differ from the p50 in the heading; it also
    // includes the client's pause between round trips.
    double sum = 0;
    for (const Hop& hop : hops) {
        std::printf("  %-46s %8.1f us\n", hop.name.c_str(), hop.medianUs);
        sum += hop.medianUs;
    }
    if (!hops.empty()) std::printf("  %-46s %8.1f us\n", "sum of the medians", sum);
}

HopTrace::HopTrace(std::vector<std::pair<pid_t, Role>> processes, std::string folder)
    : processes_(std::move(processes)), folder_(std::move(folder)) {}

// The roles are collected once, before perf starts. Calls of a thread created later find no role
// in parseTrace and are dropped.
void HopTrace::start() {
    std::string pids;
    for (const auto& [pid, role] : processes_) {
        pids += (pids.empty() ? "" : ",") + std::to_string(pid);
        for (pid_t tid : threadsOf(pid)) threads_[tid] = role;
    }
    perf_.start(std::string("trace -e ") + SOCKET_CALLS + " -p " + pids + " -o '" + folder_ + "/hops.trace'", folder_,
                folder_ + "/hops.out", 500);
}

// matched is zeroed first, so the early returns leave it at 0.
std::vector<Hop> HopTrace::stop(long minimumBytes, int& matched) {
    matched = 0;
    if (!perf_.stop()) return {};
    const std::vector<SocketCall> calls = parseTrace(testing_util::readFile(folder_ + "/hops.trace"), threads_);
    if (calls.empty()) return {};
    return hopsOf(calls, minimumBytes, matched);
}

}  // namespace bench
