#ifndef SERVERS_LUM_IADMINSERVICE_H
#define SERVERS_LUM_IADMINSERVICE_H

#include "base/VorErrorInfo.h"

#include <ace/SString.h>

#include <cstdint>

// The administration service as the session-manager registry reaches it:
// the address it publishes, and the requests that wait for session managers.
// The service implements it and the process hands it to the registry, which
// stands on a floor below the service.
class IAdminService {
public:
    // A session manager timed out: every request waiting for it fails.
    virtual int32_t orkTimedOut(const ACE_CString& orkId) = 0;
    // A session manager's answer (error null) or failure for the request
    // waiting under the client id.
    virtual int32_t handleAppInfoResp(const ACE_CString& clientId, const ACE_CString& orkId, int32_t count,
                                      const void* answer, const IVorErrorInfo* error) = 0;
    // "<fully qualified local host name>:<admin port>".
    virtual void getAdminAddress(ACE_CString& address) = 0;

protected:
    ~IAdminService() = default;
};

#endif
