// A client that forgets to end the API: connects to application "app1" with
// a user name and password, opens a session, sends tasks without waiting for
// them and returns from main with the connection, the session and the API
// still open, while the messaging workers carry the tasks.
// Usage: kelocpp_exiting_client <user> <password> <tasks>
#include "SDK/cpp/kelo.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) return 64;
    static kelo::DefaultSecurityCallback credentials(argv[1], argv[2]);
    try {
        kelo::initialize();
        // Left open on purpose: nothing releases them before the process ends.
        kelo::Connection* connection = kelo::connect(nullptr, "app1", &credentials);
        kelo::SessionCreationAttributes attributes;
        attributes.setSessionType("type1");
        kelo::Session* session = connection->createSession(attributes);
        for (int i = 0; i < std::atoi(argv[3]); ++i) {
            kelo::DefaultTextMessage input("work");
            session->sendTaskInput(&input, false);
        }
        std::printf("sent\n");
        std::fflush(stdout);
    } catch (kelo::KeloException& error) {
        std::printf("error code=%d text=%s\n", error.getErrorCode(), error.what());
        return 1;
    }
    return 0;
}
