#ifndef SERVERS_LUM_IORK_H
#define SERVERS_LUM_IORK_H

#include "servers/lum/contracts/IOrkConnection.h"
#include "servers/lum/contracts/ISdkConnectionContext.h"
#include "resource/IXrmRes.h"
#include "base/Referable.h"
#include "interfaces/marshal/VorStringVector.h"

#include <ace/SString.h>

#include <cstdint>
#include <ctime>

class IOrkRegisterServer;

// The director's handle of one application's session manager: every event
// about that manager (client connects, resource grants and reclaims, its
// registration and departure, application controls) goes through it, and
// its lifecycle state decides what the event means. Results are 0, or a
// negative code with the error as the calling thread's last error.
class IOrk : public virtual Referable {
public:
    virtual int32_t disableApp(const ACE_CString& requesterId, const ACE_CString& appName, bool& forwarded) = 0;
    virtual int32_t shutdownApp(const ACE_CString& requesterId, const ACE_CString& appName, bool& forwarded) = 0;
    virtual int32_t unregisterConsumer() = 0;
    virtual int32_t registerConsumer() = 0;
    // After a reclaim: keep or drop the slot, keep the manager running or
    // not, and the cap on the shut-down time-out (seconds).
    virtual int32_t realloc(bool keepResource, bool keepRunning, int32_t shutdownTimeout) = 0;
    // Null when the current state exposes no connection.
    virtual Ref<IOrkConnection> getOrkConnection() = 0;
    // A client connect (null: start the manager without a waiting client).
    virtual int32_t request(Ref<ISdkConnectionContext> context) = 0;
    virtual int32_t allocate(Ref<IXrmRes>& resource) = 0;
    virtual int32_t provision() = 0;
    virtual int32_t run(IOrkRegisterServer* server, const ACE_CString& url, int32_t version,
                        const VorStringVector& attributes) = 0;
    virtual int32_t restart() = 0;
    virtual int32_t release() = 0;
    virtual int32_t unregister() = 0;
    virtual int32_t recover(Ref<IXrmRes> resource) = 0;
    virtual int32_t restore(const ACE_CString& orkId) = 0;
    // The consumer id the handle holds.
    virtual ACE_CString getName() = 0;
    virtual int32_t getOrkPid(int32_t& pid) = 0;
    virtual int32_t getOrkUrl(ACE_CString& url) = 0;
    virtual int32_t getAppName(ACE_CString& name) = 0;
    virtual int32_t getOrkId(ACE_CString& orkId) = 0;
    virtual int32_t getOrkStartTime(int32_t& startTime) = 0;
    virtual int32_t getOrkVersion(int32_t& version) = 0;
    virtual int32_t recordLogLevel(const ACE_CString& loggerName, int32_t level) = 0;
    virtual bool isConsumerRegistered() = 0;
    virtual int32_t profileAccepted() = 0;
    // The manager refused a disable or shut-down it was sent: it keeps
    // serving, so the handle stops waiting for it to go.
    virtual int32_t shutdownRefused() = 0;
    virtual bool isWorkloadPending() = 0;
    // Whether the handle holds a session-manager slot (a leased resource).
    virtual bool holdsSlot() = 0;
    // What its session manager last told of its open sessions when the
    // director asked (for a client waiting for a slot), and when; `at` 0
    // when it has not told since this handle's session manager started.
    struct SessionReport {
        uint32_t openSessions = 0;
        time_t at = 0;
    };
    virtual void noteSessionReport(const SessionReport& report) = 0;
    virtual SessionReport sessionReport() = 0;
    // The name of the handle's state ("Resource Requested" while it waits
    // for a session-manager slot).
    virtual ACE_CString stateName() = 0;
    // Whether it waits for its session manager to end (Shutting down).
    virtual bool isEnding() = 0;
};

#endif
