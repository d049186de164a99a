#ifndef SDK_TOOLS_VORPING_SERVICE_VORPINGSERVICECONTAINER_H
#define SDK_TOOLS_VORPING_SERVICE_VORPINGSERVICECONTAINER_H

#include "SDK/cpp/kelo.h"

#include <mutex>

// The diagnostic service: each task spends the run time its input asks for,
// on the CPU or asleep, and answers with who ran it, where, and how long
// that took. Its limits are the diagnostic client's own, checked before
// anything is allocated; an interrupt of kind 1 or 2 ends a running task.
class vorpingServiceContainer : public kelo::ServiceContainer {
public:
    // The largest output and run time a task may ask for.
    static const int32_t MAX_OUTPUT_SIZE = 300000000;
    static const int32_t MAX_RUN_TIME_MS = 86400000;
    // Failure codes of a refused and of an interrupted task.
    static const int32_t BAD_INPUT_CODE = 1;
    static const int32_t INTERRUPTED_CODE = 2;

    void onCreateService(kelo::KeloSmartPtr<kelo::ServiceContext>& serviceContext) override;
    void onSessionEnter(kelo::KeloSmartPtr<kelo::SessionContext>& sessionContext) override;
    void onInvoke(kelo::KeloSmartPtr<kelo::TaskContext>& taskContext) override;

private:
    // Spends the run time, ending the task when an interrupt comes.
    void spendRunTime(int32_t runTimeMs, bool consumeCpu);
    bool interrupted();

    std::mutex contextLock_;
    kelo::KeloSmartPtr<kelo::ServiceContext> context_;
};

#endif
