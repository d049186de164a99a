#include "servers/lum/orks/states/LumOrkStateStarting.h"

#include "servers/lum/support/LumErrors.h"
#include "servers/lum/orks/LumOrk.h"
#include "servers/lum/orks/states/LumOrkStateCreatingApp.h"
#include "servers/lum/orks/states/LumOrkStateResourceAllocated.h"
#include "servers/lum/orks/LumRudConnector.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <ace/Singleton.h>
#include <ace/Thread_Mutex.h>
#include <log4cxx/logger.h>

namespace {
VOR_LOGGER(lumOrkStateStartingLogger, "lum.orkManager.OrkStateStarting")
}  // namespace

OrkStateStarting* OrkStateStarting::instance() {
    return ACE_Singleton<OrkStateStarting, ACE_Thread_Mutex>::instance();
}

int32_t OrkStateStarting::getTimeout(Ork& ork) { return startUpTimeout(ork); }

int32_t OrkStateStarting::timeOut(Ork& ork) { return realloc(ork, true); }

int32_t OrkStateStarting::run(Ork& ork, IOrkRegisterServer* server, const ACE_CString& url, int32_t version,
                              const VorStringVector& attributes) {
    return VOR_GUARDED([&]() -> int32_t {
        ork.setConnection(server, url, version, attributes);
        if (!ork.getResource()) vor::throwError(lum::NO_RESOURCE_LEASED, "", VOR_LOCATION);
        ACE_CString orkId;
        ork.getOrkId(orkId);
        LOG4CXX_DEBUG(lumOrkStateStartingLogger(), "OrkState::run()" << ": " << " Register ORK id: " << orkId.c_str()
                                                  << " for consumer: " << ork.getName().c_str());
        ork.changeState(OrkStateCreatingApp::instance());
        return 0;
    });
}

int32_t OrkStateStarting::restart(Ork& ork, bool) {
    return VOR_GUARDED([&]() -> int32_t {
        lumstate::ignoreResult(ork._release());
        lumstate::ignoreResult(ork.request(Ref<ISdkConnectionContext>()));
        return 0;
    });
}

int32_t OrkStateStarting::release(Ork& ork) {
    return VOR_GUARDED([&]() -> int32_t {
        RudConnector::stopContainer(ork.getResource());
        ork.changeState(OrkStateResourceAllocated::instance());
        lumstate::ignoreResult(ork._release());
        return 0;
    });
}
