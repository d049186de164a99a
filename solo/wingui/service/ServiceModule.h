#ifndef SOLO_WINGUI_SERVICE_SERVICEMODULE_H
#define SOLO_WINGUI_SERVICE_SERVICEMODULE_H

#include "solo/wingui/agentlib/AgentLibrary.h"

#include "platform/svcctl/svcctl.h"

#include <condition_variable>
#include <mutex>
#include <string>

namespace keloservice {

/* The service itself: prepares the stack's environment, runs the agent's
 * start entry on its own thread, asks the agent to shut the stack down at
 * stop, and stops itself when the agent ends by itself. One per process,
 * never destroyed: detached threads may still be in the library at exit. */
class ServiceModule {
public:
    static ServiceModule& instance();

    /* The whole start as a service; the result is the exit status. */
    int startAsService();

    std::string home;
    agentlib::AgentLibrary library;

private:
    ServiceModule() = default;
    static void serviceMain(uint32_t argc, char** argv);
    static void controlHandler(uint32_t control);
    void run();
    void stop();
    void report(uint32_t state);
    void prepareEnvironment();
    void setNormalShutdown(uint32_t value);

    SERVICE_STATUS status_;
    SERVICE_STATUS_HANDLE statusHandle_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool agentRecorded_ = false;  // the agent thread has not been waited for yet
    bool agentDone_ = false;
    bool quit_ = false;
};

}  // namespace keloservice

#endif
