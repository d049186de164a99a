#ifndef SERVERS_LUM_LUMORKSTATE_H
#define SERVERS_LUM_LUMORKSTATE_H

#include "servers/lum/contracts/IOrkConnection.h"
#include "servers/lum/contracts/ISdkConnectionContext.h"
#include "resource/IXrmRes.h"
#include "interfaces/marshal/VorStringVector.h"

#include <ace/SString.h>

#include <cstdint>

class IOrkRegisterServer;
class Ork;

// One lifecycle state of a session-manager handle. States hold no data: each
// is a process-wide singleton shared by every handle, and acts only through
// the handle it is given, the resource link and the profile's ork section.
// The handle calls a state with its state lock held; a state calls the same
// handle back on the same thread (the lock is recursive).
//
// Every operation returns 0, or a negative code with the error as the
// calling thread's last error; whatever an operation throws is turned into
// such a code. The base gives every operation its default:
// - shutdownApp, disableApp: forwarded := false, then Ork::unregisterConsumer;
// - registerConsumer: WARN and 0xC80061CC (consumer, application);
// - realloc: the current state's release, then a new request without a
//   client (both results ignored);
// - getTimeout: 0 (no timer); getOrkConnection: null;
// - allocate: the grant goes back to the orchestration layer at once;
// - request: a client connect is held until the manager is up or failed;
// - profileAccepted, shutdownRefused, timeOut, provision, run, restart, release, unregister:
//   an "Ignoring ork <...> request on state: " line at DEBUG, nothing else.
class OrkState {
public:
    virtual ~OrkState() = default;

    virtual int32_t shutdownApp(Ork& ork, const ACE_CString& requesterId, const ACE_CString& appName,
                                bool& forwarded);
    virtual int32_t disableApp(Ork& ork, const ACE_CString& requesterId, const ACE_CString& appName,
                               bool& forwarded);
    virtual int32_t profileAccepted(Ork& ork);
    virtual int32_t shutdownRefused(Ork& ork);
    virtual int32_t registerConsumer(Ork& ork);
    virtual int32_t realloc(Ork& ork, bool keepRunning);
    // Seconds of the state's timer; below 1 means none. Raises when the
    // profile's ork section cannot be read.
    virtual int32_t getTimeout(Ork& ork);
    virtual int32_t timeOut(Ork& ork);
    virtual int32_t allocate(Ork& ork, Ref<IXrmRes> resource);
    // context may be null (start the manager without a waiting client).
    virtual int32_t request(Ork& ork, Ref<ISdkConnectionContext> context);
    virtual int32_t provision(Ork& ork);
    virtual int32_t run(Ork& ork, IOrkRegisterServer* server, const ACE_CString& url, int32_t version,
                        const VorStringVector& attributes);
    virtual int32_t restart(Ork& ork, bool releaseFirst);
    virtual int32_t release(Ork& ork);
    virtual int32_t unregister(Ork& ork);
    virtual Ref<IOrkConnection> getOrkConnection(Ork& ork);
    // The display name, as log lines show it.
    virtual const char* getName() const = 0;

protected:
    // The profile's start-up and shut-down time-outs in seconds (60 and 300
    // when the text reads as 0). Raise when the section cannot be read.
    static int32_t startUpTimeout(Ork& ork);
    static int32_t shutDownTimeout(Ork& ork);
    // DEBUG "<scope>: Ignoring ork <<operation>> request on state: <name>"; 0.
    int32_t ignore(const char* scope, const char* operation);
};

namespace lumstate {
// Drops the thread's last error a failed call left behind: for the calls
// whose result a state ignores.
void ignoreResult(int32_t result);
// Raises the thread's last error again when the result is a failure.
void check(int32_t result);
}  // namespace lumstate

#endif
