// The client of the fault tests: a session of the diagnostic application
// that rides out a lost director or session manager. It opens a session of
// the given type, sends the tasks (numbered from 1, each running the given
// milliseconds), says "sent <n>", then fetches until every task came back,
// taking each failed fetch as a pause of the stack: it says
// "error code=<message id> text=<text>" and fetches again, at most the given
// number of times. One line per result, "result <task>", and at the end
// "done <distinct> of <n>, <repeated> repeated".
// Usage: stack_fault_client <user> <password> <session type> <tasks> <run ms> <failed fetches allowed>
#include "kelo.h"
#include "vorpingMessages.h"

#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

int runSession(kelo::Connection& connection, const char* type, int tasks, int runMs, int failuresAllowed) {
    kelo::SessionCreationAttributes attributes;
    attributes.setSessionName("fault test");
    attributes.setSessionType(type);
    attributes.setSessionFlags(0x105);
    kelo::KeloSmartPtr<kelo::Session> session(connection.createSession(attributes));
    for (int task = 1; task <= tasks; ++task) {
        vorpingInputMessage input(task, 64, 64, runMs, false, false, 0);
        kelo::KeloSmartPtr<kelo::TaskInputHandle> sent(session->sendTaskInput(&input));
    }
    std::printf("sent %d\n", tasks);
    std::fflush(stdout);
    std::set<int> seen;
    int repeated = 0;
    int failures = 0;
    while (static_cast<int>(seen.size()) < tasks) {
        try {
            kelo::KeloSmartPtr<kelo::EnumItems> results(session->fetchTaskOutput(1, -1));
            kelo::KeloSmartPtr<kelo::TaskOutputHandle> result;
            while (results->getNext(result)) {
                vorpingOutputMessage output;
                if (result->isSuccessful()) result->populateTaskOutput(&output);
                if (!seen.insert(output.getTaskId()).second) ++repeated;
                std::printf("result %d\n", output.getTaskId());
            }
        } catch (const kelo::KeloException& e) {
            std::printf("error code=%d text=%s\n", e.getErrorCode(), e.what() ? e.what() : "-");
            if (++failures > failuresAllowed) return 1;
        }
        std::fflush(stdout);
    }
    std::printf("done %zu of %d, %d repeated\n", seen.size(), tasks, repeated);
    session->close(1);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s <user> <password> <session type> <tasks> <run ms> <failed fetches allowed>\n",
                     argv[0]);
        return 2;
    }
    int status = 1;
    try {
        kelo::initialize();
        {
            kelo::DefaultSecurityCallback credential(argv[1], argv[2]);
            kelo::KeloSmartPtr<kelo::Connection> connection(kelo::connect("vorping4.0", &credential));
            status = runSession(*connection, argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
        }
    } catch (const kelo::KeloException& e) {
        std::printf("error code=%d text=%s\n", e.getErrorCode(), e.what() ? e.what() : "-");
    }
    try {
        kelo::uninitialize();
    } catch (const kelo::KeloException&) {
    }
    std::fflush(stdout);
    return status;
}
