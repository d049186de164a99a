/*
 * Holds what a benchmark needs to drive a stack and observe it: starting it, sending tasks and
 * tallying their results, and reading a process's figures from /proc. A stack is started first,
 * which also yields the user and password to connect with. Results then pass from a fetch through
 * take() into a Tally, whose allOnce() gives the verdict once fetching is over.
 */
#include "bench/stack/StackClient.h"

#include "testing/TempDir.h"
#include "SDK/tools/vorping/vorpingMessages.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace bench {

const char* const SESSION_TYPE = "UnrecoverableNoHistoricalData";

// The service's pid is noted before the range check, so a result with an unexpected task number
// still counts as a sign of a new service process.
void Tally::add(int task, int servicePid) {
    if (services_.insert(servicePid).second) lastNewService_ = std::chrono::steady_clock::now();
    if (task < 1 || task >= static_cast<int>(seen_.size())) {
        ++outside_;
        return;
    }
    ++seen_[task];
}

// Slot 0 is skipped because tasks count from 1. For three tasks, results 1, 1, 3 give "1 missing,
// 1 more than once, 0 outside 1 to 3". The text is written on success too, so callers must go by
// the return value.
bool Tally::allOnce(std::string& problem) const {
    int missing = 0, twice = 0;
    for (size_t i = 1; i < seen_.size(); ++i) {
        if (seen_[i] == 0) ++missing;
        if (seen_[i] > 1) ++twice;
    }
    std::ostringstream text;
    text << missing << " missing, " << twice << " more than once, " << outside_ << " outside 1 to "
         << seen_.size() - 1;
    problem = text.str();
    return missing == 0 && twice == 0 && outside_ == 0;
}

// The order matters: prepare needs the laid-out folder, and what it changes there must be in place
// before the agent starts. An empty prepare is skipped. KELO_HOME is replaced for the whole
// calling process, and only after the agent has started.
bool startStack(testing_util::LocalStack& stack, std::string& user, std::string& password,
                const std::function<bool()>& prepare) {
    if (stack.layOut(stack.file("layout.out")) != 0) {
        std::fprintf(stderr, "the stack folder could not be laid out:\n%s\n",
                     testing_util::readFile(stack.file("layout.out")).c_str());
        return false;
    }
    if (prepare && !prepare()) return false;
    std::istringstream credential(testing_util::readFile(stack.file("conf/vorping.credential")));
    std::getline(credential, user);
    std::getline(credential, password);
    if (!stack.startAgent()) {
        std::fprintf(stderr, "the stack did not start:\n%s\n", stack.agentOutput().c_str());
        return false;
    }
    ::setenv("KELO_HOME", stack.path().c_str(), 1);
    return true;
}

kelo::Session* openSession(kelo::Connection& connection, const char* name, int flags) {
    kelo::SessionCreationAttributes attributes;
    attributes.setSessionName(name);
    attributes.setSessionType(SESSION_TYPE);
    attributes.setSessionFlags(flags);
    return connection.createSession(attributes);
}

// The handle is released on return; results are fetched through the session, not through it.
void send(kelo::Session& session, int task, int inputSize, int runTimeMs) {
    vorpingInputMessage input(task, inputSize, PAYLOAD, runTimeMs, false, false, 0);
    kelo::KeloSmartPtr<kelo::TaskInputHandle> sent(session.sendTaskInput(&input));
}

bool take(kelo::EnumItems& results, Tally& tally, int& taken) {
    bool allGood = true;
    kelo::KeloSmartPtr<kelo::TaskOutputHandle> result;
    while (results.getNext(result)) {
        // Failed results count as taken too, so a caller that loops until its batch is complete
        // still ends. They are not tallied, so allOnce() reports such a task as missing unless it
        // also came back successfully.
        ++taken;
        if (!result->isSuccessful()) {
            allGood = false;
            continue;
        }
        vorpingOutputMessage output;
        result->populateTaskOutput(&output);
        tally.add(output.getTaskId(), output.getServicePid());
    }
    return allGood;
}

Memory memoryOf(pid_t pid) {
    Memory memory;
    std::istringstream lines(testing_util::readFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(lines, line);) {
        // atol skips the blanks after the colon and stops at the unit, so "VmRSS:  1000 kB" gives
        // 1000.
        if (line.compare(0, 6, "VmRSS:") == 0) memory.rss = std::atol(line.c_str() + 6);
        if (line.compare(0, 6, "VmHWM:") == 0) memory.hwm = std::atol(line.c_str() + 6);
    }
    return memory;
}

// Gives -1 when the folder cannot be opened, as for a process that has ended; readStack() then
// leaves that process out.
int openDescriptors(pid_t pid) {
    DIR* folder = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!folder) return -1;
    int count = 0;
    while (const dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.') ++count;
    closedir(folder);
    return count;
}

// The arguments in cmdline are separated by null characters, so the text up to the first is the
// program as it was started, possibly with its path.
std::string programOf(pid_t pid) {
    const std::string line = testing_util::readFile("/proc/" + std::to_string(pid) + "/cmdline");
    return line.substr(0, line.find('\0'));
}

}  // namespace bench
