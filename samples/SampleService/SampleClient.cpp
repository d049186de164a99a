// The sample application's client, as a user writes one on the C++ client
// API: connects to "SampleApp", opens one session, sends each text as a
// task and prints one line per result, "<task id> <output text>", or
// "failed <task id> <reason>"; a failure of the session itself prints
// "failed <reason>" and exits with status 1.
// Usage: SampleClient <user> <password> <text>...
#include "kelo.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <user> <password> <text>...\n", argv[0]);
        return 2;
    }
    int status = 0;
    try {
        kelo::initialize();
        {
            kelo::DefaultSecurityCallback credential(argv[1], argv[2]);
            kelo::KeloSmartPtr<kelo::Connection> connection(kelo::connect("SampleApp", &credential));
            kelo::SessionCreationAttributes attributes;
            attributes.setSessionName("sample client");
            attributes.setSessionType("ShortRunningTasks");
            kelo::KeloSmartPtr<kelo::Session> session(connection->createSession(attributes));
            for (int i = 3; i < argc; ++i) {
                kelo::DefaultTextMessage input(argv[i]);
                kelo::KeloSmartPtr<kelo::TaskInputHandle> sent(session->sendTaskInput(&input));
            }
            const int tasks = argc - 3;
            kelo::KeloSmartPtr<kelo::EnumItems> results(session->fetchTaskOutput(tasks, 120));
            kelo::KeloSmartPtr<kelo::TaskOutputHandle> result;
            while (results->getNext(result)) {
                if (!result->isSuccessful()) {
                    kelo::KeloSmartPtr<kelo::KeloException> error(result->getException());
                    std::printf("failed %s %s\n", result->getId().c_str(), error->what());
                    continue;
                }
                kelo::DefaultTextMessage output;
                result->populateTaskOutput(&output);
                std::string text;
                output.getText(text);
                std::printf("%s %s\n", result->getId().c_str(), text.c_str());
            }
        }
        kelo::uninitialize();
    } catch (const kelo::KeloException& e) {
        std::printf("failed %s\n", e.what());
        status = 1;
    }
    std::fflush(stdout);
    return status;
}
