#ifndef SERVERS_LUM_IORKCONNECTION_H
#define SERVERS_LUM_IORKCONNECTION_H

#include "IOrkCallBack.h"
#include "Referable.h"

#include <ace/SString.h>

#include <cstdint>

// The director's link to one registered session manager: what the manager
// reported when it registered, and the one-way requests the lifecycle states
// send it. Requests return 0 once handed to the messaging layer, or a
// negative code with the error as the calling thread's last error; the
// callback argument is not used (callers pass null).
class IOrkConnection : public virtual Referable {
public:
    // Drops the manager's registration link.
    virtual void disconnect() = 0;
    virtual int32_t getOrkPid() = 0;
    virtual int32_t getOrkStartTime() = 0;
    virtual ACE_CString getOrkUrl() = 0;
    virtual int32_t getOrkVersion() = 0;
    virtual int32_t ping() = 0;
    virtual int32_t recordLogLevel(const ACE_CString& loggerName, int32_t level) = 0;
    virtual int32_t disableApp(IOrkCallBack* callBack, const ACE_CString& clientId, const ACE_CString& appName) = 0;
    virtual int32_t shutdownApp(IOrkCallBack* callBack, const ACE_CString& clientId, const ACE_CString& appName) = 0;
};

#endif
