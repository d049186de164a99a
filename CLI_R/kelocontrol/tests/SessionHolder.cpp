// A client of an application as a user writes one: connects with a user
// name and password, opens one session of the given type, prints its id,
// keeps it open until the given file exists, then closes it.
// Usage: session_holder <application> <user> <password> <session type> <stop file>
#include "SDK/cpp/kelo.h"

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s <application> <user> <password> <session type> <stop file>\n", argv[0]);
        return 2;
    }
    int status = 0;
    try {
        kelo::initialize();
        {
            kelo::DefaultSecurityCallback credential(argv[2], argv[3]);
            kelo::KeloSmartPtr<kelo::Connection> connection(kelo::connect(argv[1], &credential));
            kelo::SessionCreationAttributes attributes;
            attributes.setSessionName("held by the test");
            attributes.setSessionType(argv[4]);
            kelo::KeloSmartPtr<kelo::Session> session(connection->createSession(attributes));
            std::printf("session %s\n", session->getId().c_str());
            std::fflush(stdout);
            while (::access(argv[5], F_OK) != 0) ::usleep(100000);
        }
        kelo::uninitialize();
    } catch (const kelo::KeloException& e) {
        std::printf("failed %s\n", e.what());
        status = 1;
    }
    std::fflush(stdout);
    return status;
}
