#include "servers/tep/daemon/service/BrokerCommand.h"

#include <atomic>

namespace {

std::atomic<uint32_t> lastIndex(0);

const char* const NAMES[] = {"AllocateService",      "ReallocateService", "RestartService", "DeallocateService",
                             "BindService",          "UnbindService",     "EnqueueTask",    "DequeueTask",
                             "KillTask",             "SuspendTask",       "NotifyService",  "GroupAllocateService",
                             "StopService",          "UpdateSession",     "RestartAndRebindService"};

}  // namespace

namespace tep {

Command::Command(uint32_t kind) : Command(kind, 0) {}

Command::Command(uint32_t kind, uint32_t session) : type(kind), sessionId(session), index(++lastIndex) {}

Command::~Command() {
    delete serviceProfile;
    if (commonData) commonData->release();
    delete task;
    delete resourceType;
    delete applicationName;
    delete applicationVersion;
    deleteTextPairs(versionList);
    delete consumerId;
}

const char* Command::getName() const {
    return nameOf(type);
}

const char* Command::nameOf(uint32_t kind) {
    return kind < sizeof NAMES / sizeof NAMES[0] ? NAMES[kind] : "Unknown";
}

}  // namespace tep
