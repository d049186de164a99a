#ifndef SERVERS_LUM_ISDKCONNECTIONCONTEXT_H
#define SERVERS_LUM_ISDKCONNECTIONCONTEXT_H

#include "base/Referable.h"
#include "base/VorErrorInfo.h"

#include <ace/SString.h>

#include <cstdint>

// One client connect request waiting for its application's session manager:
// answered once, with the manager's messaging URL or with the error that
// ended the wait.
class ISdkConnectionContext : public virtual Referable {
public:
    virtual void sdkReply(const ACE_CString& url) = 0;
    // The caller keeps the error object; the result is the sender's.
    virtual int32_t sdkReply(const IVorErrorInfo* error) = 0;
};

#endif
