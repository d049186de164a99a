#ifndef SERVERS_TEP_DAEMON_SERLMULTIMANAGER_H
#define SERVERS_TEP_DAEMON_SERLMULTIMANAGER_H

#include "servers/tep/daemon/settings/ActionsPair.h"

#include <ace/Recursive_Thread_Mutex.h>
#include <ace/SString.h>

#include <cstdint>
#include <map>
#include <string>

class ACE_Message_Block;

namespace si {
class CdrHeader;
class ICdrAble;
}  // namespace si

// The process-wide registry of the service instances' replay recorders
// (SerlManager), one per instance key, made on the first request for the
// key whatever its debug setting. Every entry point holds the registry's
// lock for the whole call, so recorders are used one call at a time; none
// throws, and recording never changes what happens to a request.
namespace tep {

class ServiceProperty;
class SerlManager;

class SerlMultiManager {
public:
    static SerlMultiManager* instance();
    // Does nothing: the registry is ready once made.
    void init() {}

    // Whether the instance's requests are recorded at all (a debug setting
    // other than none), and whether its service events may write a replay
    // log (the customized setting): without, the calls below do nothing, and
    // a caller need not make what it would pass them.
    static bool recordsRequests(const ServiceProperty& property);
    static bool mayWriteReplayLog(const ServiceProperty& property);

    // A request was just sent to the instance's service process: 0, or the
    // recorder's failure code (logged).
    int32_t setNextEvent(const ACE_Message_Block* sent, const si::ICdrAble& message, const si::CdrHeader& header,
                         ServiceProperty& property);
    // A service event of the instance (time-out, exit, control code,
    // exception) with the debug action its configuration names. The
    // recorder writes a replay log only for a customized debug setting, the
    // action that writes the replay files, perform set and a method from 1 to 8.
    int32_t notifyServiceEvent(const ACE_CString& text, ServiceMethod method, ServiceProperty& property,
                               DebugAction debugAction, bool perform);
    // Deletes the instance's recorder, closing its log; 0.
    int32_t removeSerlManager(ServiceProperty& property);
    // Deletes every recorder (at clean-up, and when the registry ends).
    void removeAllSerlManagers();

    virtual ~SerlMultiManager();
    SerlMultiManager(const SerlMultiManager&) = delete;
    SerlMultiManager& operator=(const SerlMultiManager&) = delete;

private:
    SerlMultiManager() = default;
    // Under the registry's lock.
    SerlManager* getSerlManager(const ServiceProperty& property);

    ACE_Recursive_Thread_Mutex lock_;
    // Keyed by the instance key's bytes.
    std::map<std::string, SerlManager*> recorders_;
};

}  // namespace tep

#endif
