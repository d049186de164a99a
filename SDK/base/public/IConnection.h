#ifndef SDK_BASE_ICONNECTION_H
#define SDK_BASE_ICONNECTION_H

#include "IObjectUnknown.h"

#include <cstdint>

namespace kelo {

class INamedAttributes;
class IOutputStream;
class ISessionCallback;

// The user's connection to one application (keloConnectToCluster). Every
// operation returns 0 or a negative code with the error as the calling
// thread's last exception.
class IConnection : public virtual IObjectUnknown {
public:
    // The connection's id; the text stays the connection's while it lives
    // and its id does not change.
    virtual int32_t getId(const char** id) = 0;
    // A new session at the session manager; *session receives its
    // IObjectUnknown (ISession3). The callback is needed with flag 0x8 and
    // refused without it.
    virtual int32_t createSession(const char* sessionName, const char* sessionType, uint32_t flags,
                                  ISessionCallback* callback, IObjectUnknown* commonData, IObjectUnknown** session) = 0;
    // Ends the connection; the two arguments are not read. Always 0.
    virtual int32_t close(int32_t reserved1, int32_t reserved2) = 0;

protected:
    ~IConnection() = default;
};

class IConnection2 : public virtual IConnection {
public:
    // Attaches an existing session by its decimal id; the second argument is not read.
    virtual int32_t openSession(const char* sessionId, int32_t reserved, uint32_t flags, ISessionCallback* callback,
                                IObjectUnknown** session) = 0;

protected:
    ~IConnection2() = default;
};

class IConnection3 : public virtual IConnection2 {
public:
    using IConnection::createSession;
    // createSession with named attributes (may be null).
    virtual int32_t createSession(const char* sessionName, const char* sessionType, uint32_t flags,
                                  ISessionCallback* callback, IObjectUnknown* commonData,
                                  IObjectUnknown* attributes, IObjectUnknown** session) = 0;

protected:
    ~IConnection3() = default;
};

}  // namespace kelo

#endif
