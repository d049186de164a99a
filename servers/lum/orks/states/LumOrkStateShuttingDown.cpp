#include "LumOrkStateShuttingDown.h"

#include "LumOrk.h"
#include "LumOrkStateResourceAllocated.h"
#include "LumOrkStateRunning.h"
#include "LumRudConnector.h"
#include "VorException.h"

#include <ace/Singleton.h>
#include <ace/Thread_Mutex.h>
#include <log4cxx/logger.h>

#include <algorithm>

namespace {

log4cxx::LoggerPtr lumOrkStateShuttingDownLogger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("lum.orkManager.OrkStateShuttingDown");
    return instance;
}

const int32_t SHORTEST_WAIT = 1;

int32_t waitForDisconnect(Ork& ork, const char* scope, const char* stateName) {
    ACE_CString orkId;
    ork.getOrkId(orkId);
    LOG4CXX_DEBUG(lumOrkStateShuttingDownLogger(), scope << ": " << "Waiting for ORK(" << orkId.c_str() << ") to disconnect in state: "
                                  << stateName);
    return 0;
}

}  // namespace

OrkStateShuttingDown* OrkStateShuttingDown::instance() {
    return ACE_Singleton<OrkStateShuttingDown, ACE_Thread_Mutex>::instance();
}

int32_t OrkStateShuttingDown::getTimeout(Ork& ork) { return std::max(SHORTEST_WAIT, ork.getShutdownTimeout()); }

int32_t OrkStateShuttingDown::timeOut(Ork& ork) {
    return VOR_GUARDED([&]() -> int32_t {
        RudConnector::stopContainer(ork.getResource());
        return OrkStateShuttingDown::unregister(ork);
    });
}

int32_t OrkStateShuttingDown::request(Ork& ork, Ref<ISdkConnectionContext> context) {
    return VOR_GUARDED([&]() -> int32_t {
        lumstate::check(OrkState::request(ork, context));
        ork.setWorkloadPending(true);
        return 0;
    });
}

int32_t OrkStateShuttingDown::restart(Ork& ork, bool) {
    return VOR_GUARDED([&]() -> int32_t {
        ork.changeState(OrkStateResourceAllocated::instance());
        if (ork.isWorkloadPending())
            lumstate::check(ork.realloc(true, false, -1));
        else
            lumstate::check(ork._release());
        return 0;
    });
}

int32_t OrkStateShuttingDown::realloc(Ork& ork, bool) {
    return VOR_GUARDED([&]() -> int32_t {
        ork.setResourceReusable(false);
        return OrkStateShuttingDown::restart(ork, true);
    });
}

int32_t OrkStateShuttingDown::shutdownRefused(Ork& ork) {
    return VOR_GUARDED([&]() -> int32_t {
        if (!ork.isResourceReusable() || !ork.getConnection())
            return waitForDisconnect(ork, "OrkState::shutdownRefused()", getName());
        Ref<IApplication> application = ork.getApplication();
        ork.setConsumerWanted(true);
        ork.setPreStart(application && application->isPreStartApplication());
        ork.setWorkloadPending(application && application->isSaveWorkload());
        ork.changeState(OrkStateRunning::instance());
        // Clients that came meanwhile are served by the manager that stayed.
        ork.replyPendingConnects(nullptr);
        return 0;
    });
}

int32_t OrkStateShuttingDown::release(Ork& ork) {
    return VOR_GUARDED([&]() -> int32_t { return waitForDisconnect(ork, "OrkState::release()", getName()); });
}

int32_t OrkStateShuttingDown::unregister(Ork& ork) {
    return VOR_GUARDED([&]() -> int32_t { return waitForDisconnect(ork, "OrkState::unregister()", getName()); });
}

Ref<IOrkConnection> OrkStateShuttingDown::getOrkConnection(Ork& ork) { return ork.getConnection(); }
