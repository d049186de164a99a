// A small client as a new user writes one: connects to "vorping4.0" with a
// user name and password, creates one session of each session type named
// on the command line, sends five diagnostic tasks to each, and prints one
// line per result:
//   <session type> <task id> <service pid> <host> <processing us> <run time ms>
// or "failed <session type> <reason>" and exit status 1.
// Usage: vorping_stack_client <user> <password> <run time ms> <session type>...
#include "SDK/cpp/kelo.h"
#include "SDK/tools/vorping/vorpingMessages.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const int TASKS = 5;

void runSession(kelo::Connection& connection, const char* type, int runTimeMs) {
    kelo::SessionCreationAttributes attributes;
    attributes.setSessionName("vorping stack test");
    attributes.setSessionType(type);
    kelo::KeloSmartPtr<kelo::Session> session(connection.createSession(attributes));
    for (int task = 1; task <= TASKS; ++task) {
        vorpingInputMessage input(task, 16, 32, runTimeMs, false, false, 0);
        kelo::KeloSmartPtr<kelo::TaskInputHandle> sent(session->sendTaskInput(&input));
    }
    kelo::KeloSmartPtr<kelo::EnumItems> results(session->fetchTaskOutput(TASKS, 120));
    kelo::KeloSmartPtr<kelo::TaskOutputHandle> result;
    while (results->getNext(result)) {
        if (!result->isSuccessful()) {
            kelo::KeloSmartPtr<kelo::KeloException> error(result->getException());
            std::printf("failed %s task %s: %s\n", type, result->getId().c_str(), error->what());
            continue;
        }
        vorpingOutputMessage output;
        result->populateTaskOutput(&output);
        std::printf("%s %d %d %s %.0f %d\n", type, output.getTaskId(), output.getServicePid(),
                    output.getComputeHost() ? output.getComputeHost() : "-", output.getProcessingTimeUs(),
                    runTimeMs);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <user> <password> <run time ms> <session type>...\n", argv[0]);
        return 2;
    }
    int status = 0;
    try {
        kelo::initialize();
        {
            kelo::DefaultSecurityCallback credential(argv[1], argv[2]);
            kelo::KeloSmartPtr<kelo::Connection> connection(kelo::connect("vorping4.0", &credential));
            for (int type = 4; type < argc; ++type) runSession(*connection, argv[type], std::atoi(argv[3]));
        }
        kelo::uninitialize();
    } catch (const kelo::KeloException& e) {
        std::printf("failed %s\n", e.what());
        status = 1;
    }
    std::fflush(stdout);
    return status;
}
