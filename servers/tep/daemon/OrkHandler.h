#ifndef SERVERS_TEP_DAEMON_ORKHANDLER_H
#define SERVERS_TEP_DAEMON_ORKHANDLER_H

#include "GroupResult.h"
#include "VorActionsInfo.h"

#include <ace/SString.h>

#include <cstdint>

// The instance manager's link to its session manager: it registers, and
// sends every broker result back as the result call of its kind, one at a
// time. This first form holds no connection: init succeeds, and every
// result is logged and refused with -9 (no proxy). The manager link gives
// it its work. The operations are virtual so that tests and benchmarks can
// take the results (ServiceManager::setOrkHandler).
namespace tep {

class CommandResp;

class OrkHandler {
public:
    OrkHandler() = default;
    virtual ~OrkHandler() = default;
    OrkHandler(const OrkHandler&) = delete;
    OrkHandler& operator=(const OrkHandler&) = delete;

    // Negative on failure.
    virtual int32_t init(const ACE_CString& id, const ACE_CString& url);
    virtual void disconnect();
    // Sends the result call of the result's kind with the given error object
    // (an empty one for success); what the sender returned.
    virtual int32_t handleSiResponse(CommandResp& result, IVorErrorInfo* error);
    virtual int32_t GroupAllocateServiceResult(IVorErrorInfo* error, const GroupResultList* results,
                                               const VorActionsInfo* actions);
};

}  // namespace tep

#endif
