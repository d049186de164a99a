#ifndef SERVERS_TEP_DAEMON_SERLMULTIMANAGER_H
#define SERVERS_TEP_DAEMON_SERLMULTIMANAGER_H

#include "ActionsPair.h"

#include <ace/SString.h>

#include <cstdint>

class ACE_Message_Block;

namespace si {
class CdrHeader;
class ICdrAble;
}  // namespace si

// The process-wide registry of the service instances' replay-log
// recorders. This form records nothing yet: it keeps the calls in the
// places where the requests are sent and the processes ended, so that the
// recorders plug in without touching the callers.
namespace tep {

class ServiceProperty;

class SerlMultiManager {
public:
    static SerlMultiManager* instance();

    // A request was just sent to the instance's service process. Failures
    // never reach the caller; 0.
    int32_t setNextEvent(const ACE_Message_Block* sent, const si::ICdrAble& message, const si::CdrHeader& header,
                         ServiceProperty& property);
    // A service event of the instance (time-out, exit, control code,
    // exception) with the debug action its configuration names. The
    // recorder acts only for a customized debug setting, the action that
    // writes the replay files, the apply flag set and a method from 1 to 8.
    // Failures are logged and returned, never thrown.
    int32_t notifyServiceEvent(const ACE_CString& text, ServiceMethod method, ServiceProperty& property,
                               DebugAction debugAction, bool applyDebugAction);
    // Drops the instance's recorder; 0.
    int32_t removeSerlManager(ServiceProperty& property);

private:
    SerlMultiManager() = default;
};

}  // namespace tep

#endif
