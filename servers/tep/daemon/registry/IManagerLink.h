#ifndef SERVERS_TEP_DAEMON_IMANAGERLINK_H
#define SERVERS_TEP_DAEMON_IMANAGERLINK_H

#include "servers/tep/daemon/registry/GroupResult.h"
#include "base/VorErrorInfo.h"
#include "messaging/wire/VorActionsInfo.h"

#include <ace/SString.h>

#include <cstdint>

// Where the service manager sends its results: the link to the session
// manager, which implements it one floor up (OrkHandler), or a test's or
// benchmark's double. The process that owns the link hands it to the
// manager (ServiceManager::setOrkHandler).
namespace tep {

class CommandResp;

class IManagerLink {
public:
    virtual ~IManagerLink() = default;

    // Opens the link under the instance manager's id; 0, or a negative code.
    virtual int32_t init(const ACE_CString& id, const ACE_CString& url) = 0;
    // Closes everything the link opened; 0. Results are dropped afterwards.
    virtual int32_t disconnect() = 0;
    // Sends one result with its error (null or code 0 for success); 0 when
    // sent or dropped.
    virtual int32_t handleSiResponse(CommandResp& result, IVorErrorInfo* error) = 0;
    // Sends a group's allocation results; 0 (a failure is only logged).
    virtual int32_t GroupAllocateServiceResult(IVorErrorInfo* error, const GroupResultList* results,
                                               const VorActionsInfo* actions) = 0;
};

}  // namespace tep

#endif
