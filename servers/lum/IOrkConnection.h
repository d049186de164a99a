#ifndef SERVERS_LUM_IORKCONNECTION_H
#define SERVERS_LUM_IORKCONNECTION_H

#include "Referable.h"

#include <ace/SString.h>

#include <cstdint>

// The director's link to one registered session manager, as the handle's
// getters read it. The link itself (requests sent to the manager) comes with
// the session-manager connection.
class IOrkConnection : public virtual Referable {
public:
    virtual int32_t getOrkPid() = 0;
    virtual ACE_CString getOrkUrl() = 0;
    virtual int32_t getOrkStartTime() = 0;
    virtual int32_t getOrkVersion() = 0;
    virtual int32_t recordLogLevel(const ACE_CString& loggerName, int32_t level) = 0;
};

#endif
