// The client of the fault tests: sessions of the diagnostic application that
// ride out a lost director or session manager. One line per result,
// "result <task>". Three ways to run it:
//   fetch <session type> <tasks> <run ms> <failed fetches allowed>
//     opens a session of the type, sends the tasks (numbered from 1, each
//     running the given milliseconds), says "sent <n>", then fetches until
//     every task came back, taking each failed fetch as a pause of the stack:
//     it says "error code=<message id> text=<text>" and fetches again a
//     second later (a lost connection fails every call at once once the
//     wait limit passed), at most the given number of times; at the end it says
//     "done <distinct> of <n>, <repeated> repeated".
//   hold <session type> <tasks> <run ms> <results taken>
//     the same session with its results given to a callback; says
//     "session <id>" and "sent <n>". A result's confirmation leaves when its
//     callback returns, so each callback first says "confirmed <task>" of
//     the result before. The callback of the last result taken says
//     "holding <task>" and never returns: that result is received and not
//     confirmed, as by a client that fails while it handles it. The client
//     then waits to be killed.
//   submit <session type> <tasks> <run ms> <tasks before the pause> <go file>
//     opens a session of the type and sends the tasks one at a time, saying
//     "taken <task>" of each; once the results of those before the pause
//     came it says "paused after <n>" and waits until the go file exists
//     before it sends the rest. A send that fails says the error and sends the same task
//     again a second later, at most 100 times in all; then it fetches as
//     fetch does.
//   stall <session type> <tasks> <run ms> <go file> <end file>
//     the session with its results given to a callback; sends the tasks and
//     says "sent <n>". The callback says "result <task>" of each; the first
//     result after that says "holding <task>" and returns (so that its
//     confirmation leaves) only once the go file exists, saying
//     "released <task>". Once every task came
//     it says "have every result"; once the end file exists it closes the
//     session and says "done <distinct> of <n>, <repeated> repeated".
//   attach <session id> <tasks> <confirmed tasks: comma separated, or ->
//     opens that session of an earlier client and fetches, as fetch does,
//     until every task the earlier client had not confirmed came; then
//     takes what else is there at once, and says
//     "done <distinct> of <expected>, <repeated> repeated".
// Usage: stack_fault_client <user> <password> <way> <arguments of the way>
#include "SDK/cpp/kelo.h"
#include "SDK/tools/vorping/vorpingMessages.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace {

const int SEND_WAITS_AND_QUEUED_FETCH = 0x105;
const int SEND_WAITS_AND_CALLBACK = 0x9;
// How many failed fetches an attaching client rides out, or failed sends a
// submitting one, as many as fetch is given by the tests.
const int FAILURES_ALLOWED = 100;

void say(const char* format, int value) {
    std::printf(format, value);
    std::fflush(stdout);
}

void sayError(const kelo::KeloException& e) {
    std::printf("error code=%d text=%s\n", e.getErrorCode(), e.what() ? e.what() : "-");
    std::fflush(stdout);
}

int taskOf(kelo::KeloSmartPtr<kelo::TaskOutputHandle>& result) {
    vorpingOutputMessage output;
    if (result->isSuccessful()) result->populateTaskOutput(&output);
    return output.getTaskId();
}

void sendTask(kelo::Session& session, int task, int runMs) {
    vorpingInputMessage input(task, 64, 64, runMs, false, false, 0);
    kelo::KeloSmartPtr<kelo::TaskInputHandle> sent(session.sendTaskInput(&input));
}

void sendTasks(kelo::Session& session, int tasks, int runMs) {
    for (int task = 1; task <= tasks; ++task) sendTask(session, task, runMs);
    say("sent %d\n", tasks);
}

// Sends the task until it is taken; false when it failed too often.
bool sendUntilTaken(kelo::Session& session, int task, int runMs, int& failures) {
    for (;;) {
        try {
            sendTask(session, task, runMs);
            say("taken %d\n", task);
            return true;
        } catch (const kelo::KeloException& e) {
            sayError(e);
            if (++failures > FAILURES_ALLOWED) return false;
            ::sleep(1);
        }
    }
}

// What the fetches of one session took so far.
struct Fetched {
    std::set<int> seen;
    int repeated = 0;
    int failures = 0;
};

// The results of one fetch, each said and counted; false when the fetch failed once too often.
bool fetchOnce(kelo::Session& session, unsigned int count, int timeout, Fetched& fetched, int failuresAllowed) {
    try {
        kelo::KeloSmartPtr<kelo::EnumItems> results(session.fetchTaskOutput(count, timeout));
        kelo::KeloSmartPtr<kelo::TaskOutputHandle> result;
        while (results->getNext(result)) {
            const int task = taskOf(result);
            if (!fetched.seen.insert(task).second) ++fetched.repeated;
            say("result %d\n", task);
        }
    } catch (const kelo::KeloException& e) {
        sayError(e);
        if (++fetched.failures > failuresAllowed) return false;
        ::sleep(1);
    }
    return true;
}

// Fetches until every wanted task came; false when a fetch failed once too often.
bool fetchWanted(kelo::Session& session, const std::set<int>& wanted, int failuresAllowed, Fetched& fetched) {
    auto missing = [&] {
        for (int task : wanted)
            if (!fetched.seen.count(task)) return true;
        return false;
    };
    while (missing())
        if (!fetchOnce(session, 1, -1, fetched, failuresAllowed)) return false;
    return true;
}

// Fetches until every wanted task came, then takes what else is queued at once.
int fetchUntilEveryWantedCame(kelo::Session& session, const std::set<int>& wanted, int failuresAllowed,
                              Fetched fetched = {}) {
    if (!fetchWanted(session, wanted, failuresAllowed, fetched)) return 1;
    if (!fetchOnce(session, static_cast<unsigned int>(wanted.size()) + 1, 0, fetched, failuresAllowed)) return 1;
    std::printf("done %zu of %zu, %d repeated\n", fetched.seen.size(), wanted.size(), fetched.repeated);
    session.close(1);
    return 0;
}

std::set<int> everyTask(int tasks) {
    std::set<int> all;
    for (int task = 1; task <= tasks; ++task) all.insert(task);
    return all;
}

kelo::Session* createSession(kelo::Connection& connection, const char* type, int flags,
                             kelo::ISessionCallback* callback) {
    kelo::SessionCreationAttributes attributes;
    attributes.setSessionName("fault test");
    attributes.setSessionType(type);
    attributes.setSessionFlags(flags);
    attributes.setSessionCallback(callback);
    return connection.createSession(attributes);
}

int runFetch(kelo::Connection& connection, const char* type, int tasks, int runMs, int failuresAllowed) {
    kelo::KeloSmartPtr<kelo::Session> session(createSession(connection, type, SEND_WAITS_AND_QUEUED_FETCH, nullptr));
    sendTasks(*session, tasks, runMs);
    return fetchUntilEveryWantedCame(*session, everyTask(tasks), failuresAllowed);
}

void awaitFile(const char* file) {
    while (::access(file, F_OK) != 0) ::usleep(10000);
}

int runSubmit(kelo::Connection& connection, const char* type, int tasks, int runMs, int beforePause,
              const char* goFile) {
    kelo::KeloSmartPtr<kelo::Session> session(createSession(connection, type, SEND_WAITS_AND_QUEUED_FETCH, nullptr));
    int failures = 0;
    for (int task = 1; task <= beforePause; ++task)
        if (!sendUntilTaken(*session, task, runMs, failures)) return 1;
    Fetched fetched;
    if (!fetchWanted(*session, everyTask(beforePause), FAILURES_ALLOWED, fetched)) return 1;
    say("paused after %d\n", beforePause);
    awaitFile(goFile);
    for (int task = beforePause + 1; task <= tasks; ++task)
        if (!sendUntilTaken(*session, task, runMs, failures)) return 1;
    return fetchUntilEveryWantedCame(*session, everyTask(tasks), FAILURES_ALLOWED, fetched);
}

// Says each result; the first one after every task was sent is held until
// the go file exists, so that it is confirmed only then. Says "have every
// result" once every task came.
class StallingCallback : public kelo::SessionCallback {
public:
    StallingCallback(int tasks, const char* goFile) : tasks_(tasks), goFile_(goFile) {}

    void onResponse(kelo::KeloSmartPtr<kelo::TaskOutputHandle>& output) override {
        const int task = taskOf(output);
        say("result %d\n", task);
        std::unique_lock<std::mutex> lock(mutex_);
        if (!seen_.insert(task).second) ++repeated_;
        const bool hold = sent_ && !held_;
        held_ = held_ || hold;
        if (static_cast<int>(seen_.size()) == tasks_) {
            say("have every result\n", 0);
            all_.notify_all();
        }
        lock.unlock();
        if (!hold) return;
        say("holding %d\n", task);
        awaitFile(goFile_);
        say("released %d\n", task);
    }
    void onException(kelo::KeloException& exception) override { sayError(exception); }

    void everyTaskSent() {
        std::lock_guard<std::mutex> lock(mutex_);
        sent_ = true;
    }
    // The distinct tasks and the repeats, once every task came.
    std::pair<size_t, int> awaitEveryResult() {
        std::unique_lock<std::mutex> lock(mutex_);
        all_.wait(lock, [&] { return static_cast<int>(seen_.size()) == tasks_; });
        return {seen_.size(), repeated_};
    }

private:
    const int tasks_;
    const char* const goFile_;
    std::mutex mutex_;
    std::condition_variable all_;
    std::set<int> seen_;
    int repeated_ = 0;
    bool sent_ = false;
    bool held_ = false;
};

int runStall(kelo::Connection& connection, const char* type, int tasks, int runMs, const char* goFile,
             const char* endFile) {
    StallingCallback callback(tasks, goFile);
    kelo::KeloSmartPtr<kelo::Session> session(createSession(connection, type, SEND_WAITS_AND_CALLBACK, &callback));
    sendTasks(*session, tasks, runMs);
    callback.everyTaskSent();
    const std::pair<size_t, int> came = callback.awaitEveryResult();
    awaitFile(endFile);
    std::printf("done %zu of %d, %d repeated\n", came.first, tasks, came.second);
    session->close(1);
    return 0;
}

// Says each result; the one at the given count is held for good.
class HoldingCallback : public kelo::SessionCallback {
public:
    explicit HoldingCallback(int taken) : taken_(taken) {}

    void onResponse(kelo::KeloSmartPtr<kelo::TaskOutputHandle>& output) override {
        if (previous_ != 0) say("confirmed %d\n", previous_);
        previous_ = taskOf(output);
        say("result %d\n", previous_);
        if (++received_ < taken_) return;
        say("holding %d\n", previous_);
        for (;;) ::pause();
    }
    void onException(kelo::KeloException& exception) override { sayError(exception); }

private:
    const int taken_;
    int received_ = 0;
    int previous_ = 0;
};

int runHold(kelo::Connection& connection, const char* type, int tasks, int runMs, int taken) {
    HoldingCallback callback(taken);
    kelo::KeloSmartPtr<kelo::Session> session(createSession(connection, type, SEND_WAITS_AND_CALLBACK, &callback));
    std::printf("session %s\n", session->getId().c_str());
    sendTasks(*session, tasks, runMs);
    for (;;) ::pause();
}

int runAttach(kelo::Connection& connection, const char* sessionId, int tasks, const char* confirmedList) {
    std::set<int> wanted = everyTask(tasks);
    if (std::strcmp(confirmedList, "-") != 0) {
        std::istringstream confirmed(confirmedList);
        for (std::string task; std::getline(confirmed, task, ',');) wanted.erase(std::atoi(task.c_str()));
    }
    kelo::SessionOpenAttributes attributes;
    attributes.setSessionId(sessionId);
    attributes.setSessionFlags(SEND_WAITS_AND_QUEUED_FETCH);
    kelo::KeloSmartPtr<kelo::Session> session(connection.openSession(attributes));
    return fetchUntilEveryWantedCame(*session, wanted, FAILURES_ALLOWED);
}

bool usable(int argc, char** argv) {
    if (argc < 4) return false;
    const std::string way = argv[3];
    return ((way == "fetch" || way == "hold") && argc == 8) || (way == "submit" && argc == 9) ||
           (way == "attach" && argc == 7) || (way == "stall" && argc == 9);
}

int runWay(kelo::Connection& connection, char** argv) {
    const std::string way = argv[3];
    if (way == "fetch") return runFetch(connection, argv[4], std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]));
    if (way == "submit")
        return runSubmit(connection, argv[4], std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]), argv[8]);
    if (way == "hold") return runHold(connection, argv[4], std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]));
    if (way == "stall")
        return runStall(connection, argv[4], std::atoi(argv[5]), std::atoi(argv[6]), argv[7], argv[8]);
    return runAttach(connection, argv[4], std::atoi(argv[5]), argv[6]);
}

}  // namespace

int main(int argc, char** argv) {
    if (!usable(argc, argv)) {
        std::fprintf(stderr,
                     "usage: %s <user> <password> fetch <session type> <tasks> <run ms> <failed fetches allowed>\n"
                     "       %s <user> <password> hold <session type> <tasks> <run ms> <results taken>\n"
                     "       %s <user> <password> submit <session type> <tasks> <run ms> <tasks before the pause> <go file>\n"
                     "       %s <user> <password> stall <session type> <tasks> <run ms> <go file> <end file>\n"
                     "       %s <user> <password> attach <session id> <tasks> <confirmed tasks, comma separated, or ->\n",
                     argv[0], argv[0], argv[0], argv[0], argv[0]);
        return 2;
    }
    int status = 1;
    try {
        kelo::initialize();
        {
            kelo::DefaultSecurityCallback credential(argv[1], argv[2]);
            kelo::KeloSmartPtr<kelo::Connection> connection(kelo::connect("vorping4.0", &credential));
            status = runWay(*connection, argv);
        }
    } catch (const kelo::KeloException& e) {
        sayError(e);
    }
    try {
        kelo::uninitialize();
    } catch (const kelo::KeloException&) {
    }
    std::fflush(stdout);
    return status;
}
