/*
 * Serves a registered session manager: clients get its URL, application requests go over its link,
 * and a reclaim or restart moves the handle on. realloc either shuts the application down, pings
 * the manager to see whether it can be kept, or falls back to restart. restart stops the container
 * and returns to Resource Allocated, from where the handle starts again on the same slot or asks
 * for a new one. Creating Application inherits much of this, so virtual calls here can reach its
 * overrides.
 */
#include "servers/lum/orks/states/LumOrkStateRunning.h"

#include "common/events/EventCodes.h"
#include "common/events/EventNotification.h"
#include "servers/lum/orks/LumOrk.h"
#include "servers/lum/orks/states/LumOrkStatePinging.h"
#include "servers/lum/orks/states/LumOrkStateResourceAllocated.h"
#include "servers/lum/orks/states/LumOrkStateShuttingDown.h"
#include "servers/lum/orks/LumRudConnector.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <ace/Singleton.h>
#include <ace/Thread_Mutex.h>
#include <log4cxx/logger.h>

namespace {

VOR_LOGGER(lumOrkStateRunningLogger, "lum.orkManager.OrkStateRunning")

// The director's own requests to a session manager.
const char* const DIRECTOR_REQUESTS = "RESMGR_ID";

// A pointer to member lets shutdownApp and disableApp share one forwarding routine, as both
// methods have this signature.
typedef int32_t (IOrkConnection::*ApplicationRequest)(IOrkCallBack*, const ACE_CString&, const ACE_CString&);

// Sends the request when the handle has a link, then unregisters the consumer.
int32_t forward(Ork& ork, ApplicationRequest send, const ACE_CString& requesterId, const ACE_CString& appName,
                bool& forwarded) {
    return VOR_GUARDED([&]() -> int32_t {
        Ref<IOrkConnection> connection = ork.getConnection();
        if (!connection) return 0;
        const int32_t sent = ((*connection).*send)(nullptr, requesterId, appName);
        // A failed send raises here, so the consumer is not unregistered for a request that did
        // not go out.
        lumstate::check(sent);
        // A link without a sender drops the request: no answer will come.
        forwarded = sent != IOrkConnection::NOT_SENT;
        lumstate::check(ork.unregisterConsumer());
        return 0;
    });
}

}  // namespace

OrkStateRunning* OrkStateRunning::instance() { return ACE_Singleton<OrkStateRunning, ACE_Thread_Mutex>::instance(); }

int32_t OrkStateRunning::shutdownApp(Ork& ork, const ACE_CString& requesterId, const ACE_CString& appName,
                                     bool& forwarded) {
    return forward(ork, &IOrkConnection::shutdownApp, requesterId, appName, forwarded);
}

int32_t OrkStateRunning::disableApp(Ork& ork, const ACE_CString& requesterId, const ACE_CString& appName,
                                    bool& forwarded) {
    return forward(ork, &IOrkConnection::disableApp, requesterId, appName, forwarded);
}

int32_t OrkStateRunning::realloc(Ork& ork, bool keepRunning) {
    return VOR_GUARDED([&]() -> int32_t {
        ork.setResourceReusable(false);
        if (!keepRunning) {
            ACE_CString appName;
            ork.getAppName(appName);
            bool forwarded = false;
            // Called through the handle, so whichever state is current handles it.
            lumstate::check(ork.shutdownApp(DIRECTOR_REQUESTS, appName, forwarded));
            return 0;
        }
        // The virtual getter matters: Creating Application returns null even when the handle has a
        // link, so a reclaim before the profile is accepted goes to restart instead of a ping.
        Ref<IOrkConnection> connection = getOrkConnection(ork);
        if (!connection) return restart(ork, true);
        // Pinging is entered before the ping is sent, so that an answer finds the state that
        // expects it.
        ork.changeState(OrkStatePinging::instance());
        ork.setWorkloadPending(true);
        // A failed ping leaves Pinging to its time-out.
        lumstate::ignoreResult(connection->ping());
        return 0;
    });
}

int32_t OrkStateRunning::request(Ork& ork, Ref<ISdkConnectionContext> context) {
    return VOR_GUARDED([&]() -> int32_t {
        // Without a client there is nothing to do, as the manager is already up.
        if (!context) return 0;
        Ref<IOrkConnection> connection = ork.getConnection();
        if (connection) context->sdkReply(connection->getOrkUrl());
        return 0;
    });
}

int32_t OrkStateRunning::restart(Ork& ork, bool releaseFirst) {
    return VOR_GUARDED([&]() -> int32_t {
        vor::EventNotification* events = vor::EventNotificationSingleton::instance();
        Ref<IOrkConnection> connection = ork.getConnection();
        // The event needs the process id and URL held by the link; without a link it is left out
        // and the restart goes on.
        if (connection)
            lumstate::ignoreResult(events->triggerEventInterface(vor::EventInfo(
                vor::EVENT_SYS_ORK_DOWN, toString(connection->getOrkPid()), connection->getOrkUrl(), "", "", "")));
        RudConnector::stopContainer(ork.getResource());
        ACE_CString orkId;
        ork.getOrkId(orkId);
        LOG4CXX_DEBUG(lumOrkStateRunningLogger(), "OrkState::restart()" << ": "
                                                      << " Requesting to start a new ORK to replace ORK id: "
                                                      << orkId.c_str());
        lumstate::ignoreResult(
            events->triggerEventInterface(vor::EventInfo(vor::EVENT_SYS_FAILOVER_RETRIED, "ORK", orkId, "", "", "")));
        // If the slot is lost later, this flag makes Resource Not Requested ask for another one at
        // its time-out, even with no client waiting.
        ork.setWorkloadPending(true);
        // Both branches below act on the current state, so this has to come first: under Running,
        // _release would lead to Shutting Down and provision would just be ignored.
        ork.changeState(OrkStateResourceAllocated::instance());
        // True, as realloc passes it, gives the slot back and asks for a new one; false, as
        // Creating Application's time-out passes it, starts again on the slot still held.
        if (releaseFirst) {
            lumstate::ignoreResult(ork._release());
            lumstate::ignoreResult(ork.request(Ref<ISdkConnectionContext>()));
        } else {
            lumstate::ignoreResult(ork.provision());
        }
        return 0;
    });
}

int32_t OrkStateRunning::release(Ork& ork) {
    return VOR_GUARDED([&]() -> int32_t {
        // The slot stays in the handle here; no resource call is made before Shutting Down takes
        // over.
        ork.changeState(OrkStateShuttingDown::instance());
        return 0;
    });
}

// The qualified name picks Running's own release, even when a derived state overrides that method.
int32_t OrkStateRunning::unregister(Ork& ork) { return OrkStateRunning::release(ork); }

Ref<IOrkConnection> OrkStateRunning::getOrkConnection(Ork& ork) { return ork.getConnection(); }
