/*
 * Turns a leased slot into a started session manager, or gives the slot back. provision builds the
 * command from the handle and the profile, has the container started and moves to Starting. When
 * that fails, the waiting clients are answered and the handle is released before the same error
 * goes back to the caller. The time-out takes the release path directly.
 */
#include "servers/lum/orks/states/LumOrkStateResourceAllocated.h"

#include "base/ErrorCodes.h"
#include "common/events/EventCodes.h"
#include "common/events/EventNotification.h"
#include "base/KeloI18n.h"
#include "servers/lum/support/LumErrors.h"
#include "servers/lum/orks/LumOrk.h"
#include "servers/lum/orks/states/LumOrkStateResourceNotRequested.h"
#include "servers/lum/orks/states/LumOrkStateStarting.h"
#include "servers/lum/orks/LumRudConnector.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <ace/Singleton.h>
#include <ace/Thread_Mutex.h>
#include <log4cxx/logger.h>

#include <memory>

namespace {

VOR_LOGGER(lumOrkStateResourceAllocatedLogger, "lum.orkManager.OrkStateResourceAllocated")

const uint32_t NO_OS_TYPE_ENTRY = vor::messageId(lum::OS_TYPE_UNKNOWN);

}  // namespace

OrkStateResourceAllocated* OrkStateResourceAllocated::instance() {
    return ACE_Singleton<OrkStateResourceAllocated, ACE_Thread_Mutex>::instance();
}

int32_t OrkStateResourceAllocated::getTimeout(Ork& ork) { return startUpTimeout(ork); }

int32_t OrkStateResourceAllocated::timeOut(Ork& ork) { return OrkStateResourceAllocated::release(ork); }

int32_t OrkStateResourceAllocated::release(Ork& ork) {
    return VOR_GUARDED([&]() -> int32_t {
        RudConnector::releaseResource(ork.getResource());
        // The handle forgets the slot once it has been given back, so no later step can use or
        // return it a second time.
        ork.setResource(Ref<IXrmRes>());
        // The change comes before _release, which acts on the current state: Resource Not
        // Requested then decides whether the consumer is unregistered too. Called from this state,
        // it would enter this same method again.
        ork.changeState(OrkStateResourceNotRequested::instance());
        lumstate::ignoreResult(ork._release());
        return 0;
    });
}

int32_t OrkStateResourceAllocated::provision(Ork& ork) {
    return VOR_GUARDED([&]() -> int32_t {
        // The inner guard catches a failure of any start step as a code, so that the clean-up
        // below runs before the error leaves the outer guard.
        const int32_t started = VOR_GUARDED([&]() -> int32_t {
            Ref<IXrmRes> resource = ork.getResource();
            // Only a grant leads here, so a slot is leased; without one
            // there is nothing to start on.
            if (!resource) vor::throwError(lum::NO_RESOURCE_LEASED, "", VOR_LOCATION);
            ACE_CString appName;
            ork.getAppName(appName);
            const XmlOsType entry = ork.getOrkSection().getOsType(resource->getOsType(), appName);
            ACE_CString orkId;
            ork.getOrkId(orkId);
            // With start command /opt/my app/run, id 7, URL U and application A this gives
            // "/opt/my app/run" -i 7 -u U -a A; the quotes hold a path with blanks together.
            const ACE_CString command = "\"" + entry.getStartCmd() + "\"" + " -i " + orkId + " -u " +
                                        ork.getRegistrationUrl() + " -a " + appName;
            const char* scope = "OrkState::provision()";
            LOG4CXX_DEBUG(lumOrkStateResourceAllocatedLogger(), scope << ": " << "Starting: " << command.c_str() << " run as: "
                                          << entry.getRunAs().c_str());
            std::vector<ACE_CString> environment;
            for (const ACE_CString& variable : entry.getEnv()) {
                environment.push_back(variable);
                LOG4CXX_DEBUG(lumOrkStateResourceAllocatedLogger(), scope << ": " << "ORK env: " << variable.c_str());
            }
            RudConnector::provision(command, environment, entry, resource);
            ork.changeState(OrkStateStarting::instance());
            return 0;
        });
        if (started >= 0) return 0;
        // The error is taken off the thread before the clean-up, whose own ignored failures delete
        // whatever last error they find.
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (error) answerProvisionFailure(ork, *error);
        // release hands the error over to rethrowError, so the unique_ptr does not delete it as
        // well.
        vor::rethrowError(error.release());
    });
}

void OrkStateResourceAllocated::answerProvisionFailure(Ork& ork, const IVorErrorInfo& error) {
    ork.replyPendingConnects(&error);
    if (vor::messageId(error.getCode()) == NO_OS_TYPE_ENTRY) {
        ACE_CString appName;
        ork.getAppName(appName);
        Ref<IXrmRes> resource = ork.getResource();
        // The lookup of the slot is repeated here, and the event goes out with empty host and OS
        // type when there is none.
        const ACE_CString host = resource ? resource->getName() : ACE_CString();
        const ACE_CString osType = resource ? resource->getOsType() : ACE_CString();
        const ACE_CString text =
            vor::formatMessage(vor::EVENT_SOA_APPLICATION_ORK_OSTYPE_MISS, appName, host, osType);
        lumstate::ignoreResult(vor::EventNotificationSingleton::instance()->raiseEvent(
            vor::EVENT_SOA_APPLICATION_ORK_OSTYPE_MISS, text));
    }
    lumstate::ignoreResult(ork._release());
}
