// A daemon for the tests. TEST_DAEMON_DRIVER names its driver;
// TEST_DAEMON_MODE makes it misbehave: "throw-startup", "throw-cleanup",
// "throw-delete" (clean-up and destructor throw), "fail-init", "fail-start"
// (reports a failed start and returns); "wait" runs until the process is
// signalled to end.
#include "servers/daemon/VorGenericDaemon.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

std::string mode() {
    const char* m = std::getenv("TEST_DAEMON_MODE");
    return m ? m : "";
}

class TestDaemon : public VorGenericDaemon {
public:
    TestDaemon() : VorGenericDaemon("testd", 0) {}
    ~TestDaemon() noexcept(false) override {
        if (mode() == "throw-delete") throw std::runtime_error("destructor");
    }

    bool initApp() override {
        driverName_ = std::getenv("TEST_DAEMON_DRIVER");
        if (mode() == "fail-init") return false;
        return VorGenericDaemon::initApp();
    }
    void printUsage(const char* program) override { std::printf("usage: %s [-h] [-V] [-l file]\n", program); }
    void startup() override {
        std::printf("started\n");
        std::fflush(stdout);
        if (mode() == "throw-startup") throw std::runtime_error("startup");
        if (mode() == "fail-start") setStartFailed();
        if (mode() == "wait") VorGenericDaemon::startup();
    }
    int cleanup() override {
        std::printf("cleanup\n");
        std::fflush(stdout);
        if (mode() == "throw-cleanup" || mode() == "throw-delete") throw 7;
        return VorGenericDaemon::cleanup();
    }
};

}  // namespace

int main(int argc, char** argv) {
    VorGenericDaemon::setInstance(new TestDaemon());
    return VorGenericDaemon::processMain(argc, argv);
}
