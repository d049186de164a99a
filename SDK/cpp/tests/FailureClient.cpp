// A client as a new user writes one, for the failure tests through the
// stack: connects to an application with a user name and password, opens a
// session of the given type, sends one task and fetches its result within
// the given seconds. Prints what it was told, one line:
//   "task failed code=<code> app=<code>|<type>|<message> text=<text>" (a failed task),
//   "task done" (a task that succeeded),
//   "no result" (the fetch ended without one),
//   "error code=<code> text=<text>" (an exception: the session's end, a refused connect).
// Usage: kelocpp_failure_client <application> <user> <password> <session type> <fetch seconds>
#include "SDK/cpp/kelo.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* orDash(const char* text) { return text && *text ? text : "-"; }

void runTask(kelo::Connection& connection, const char* type, int seconds) {
    kelo::SessionCreationAttributes attributes;
    attributes.setSessionName("failure test");
    attributes.setSessionType(type);
    kelo::KeloSmartPtr<kelo::Session> session(connection.createSession(attributes));
    kelo::DefaultTextMessage input("work");
    kelo::KeloSmartPtr<kelo::TaskInputHandle> sent(session->sendTaskInput(&input));
    kelo::KeloSmartPtr<kelo::EnumItems> results(session->fetchTaskOutput(1, seconds));
    kelo::KeloSmartPtr<kelo::TaskOutputHandle> result;
    if (!results->getNext(result)) {
        std::printf("no result\n");
        return;
    }
    if (result->isSuccessful()) {
        std::printf("task done\n");
        return;
    }
    kelo::KeloSmartPtr<kelo::KeloException> error(result->getException());
    kelo::KeloSmartPtr<kelo::KeloException> application(error->getAppException());
    std::printf("task failed code=%d app=%d|%s|%s text=%s\n", error->getErrorCode(),
                application.isNull() ? 0 : application->getErrorCode(),
                application.isNull() ? "-" : orDash(application->getErrorType()),
                application.isNull() ? "-" : orDash(application->what()), orDash(error->what()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s <application> <user> <password> <session type> <fetch seconds>\n", argv[0]);
        return 2;
    }
    int status = 0;
    try {
        kelo::initialize();
        {
            kelo::DefaultSecurityCallback credential(argv[2], argv[3]);
            kelo::KeloSmartPtr<kelo::Connection> connection(kelo::connect(argv[1], &credential));
            runTask(*connection, argv[4], std::atoi(argv[5]));
        }
    } catch (const kelo::KeloException& e) {
        std::printf("error code=%d text=%s\n", e.getErrorCode(), orDash(e.what()));
        status = 1;
    }
    try {
        kelo::uninitialize();
    } catch (const kelo::KeloException&) {
    }
    std::fflush(stdout);
    return status;
}
