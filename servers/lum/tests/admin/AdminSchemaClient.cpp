// The client of the administration schema test: connects to an application
// with a user name and password, opens a session of the given type with
// common data, sends two tasks to the echoing test service (one it answers,
// one it fails, "fail") and fetches both; prints "session <id> done", then
// keeps the session open until its standard input ends, closes it and prints
// "closed".
// Usage: admin_schema_client <application> <user> <password> <session type>
#include "SDK/cpp/tests/SampleMessage.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <application> <user> <password> <session type>\n", argv[0]);
        return 2;
    }
    int status = 0;
    try {
        kelo::initialize();
        {
            kelo::DefaultSecurityCallback credential(argv[2], argv[3]);
            kelo::KeloSmartPtr<kelo::Connection> connection(kelo::connect(argv[1], &credential));
            kelo::SessionCreationAttributes attributes;
            attributes.setSessionName("schema test");
            attributes.setSessionType(argv[4]);
            SampleMessage common(0, "common", false, 0);
            attributes.setCommonData(&common);
            kelo::KeloSmartPtr<kelo::Session> session(connection->createSession(attributes));
            for (const char* text : {"work", "fail"}) {
                SampleMessage input(1, text, false, 0);
                kelo::KeloSmartPtr<kelo::TaskInputHandle> sent(session->sendTaskInput(&input));
            }
            kelo::KeloSmartPtr<kelo::EnumItems> results(session->fetchTaskOutput(2, 120));
            int fetched = 0;
            for (kelo::KeloSmartPtr<kelo::TaskOutputHandle> result; results->getNext(result);) ++fetched;
            std::printf("session %s %s\n", session->getId().c_str(), fetched == 2 ? "done" : "short");
            std::fflush(stdout);
            for (std::string line; std::getline(std::cin, line);) {
            }
            session->close(1);
            std::printf("closed\n");
        }
    } catch (const kelo::KeloException& e) {
        std::printf("error code=%d text=%s\n", e.getErrorCode(), e.what());
        status = 1;
    }
    try {
        kelo::uninitialize();
    } catch (const kelo::KeloException&) {
    }
    std::fflush(stdout);
    return status;
}
