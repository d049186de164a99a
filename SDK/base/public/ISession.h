#ifndef SDK_BASE_ISESSION_H
#define SDK_BASE_ISESSION_H

#include "IObjectUnknown.h"

#include <cstdint>

namespace kelo {

// The user's receiver of an asynchronous session's results and errors; the
// API calls it through its first slot on the operation thread and does not
// count it. Event 1 carries one task output handle, event 2 one error
// object; a negative result is a failed delivery.
class ISessionCallback {
public:
    virtual int32_t handleEvent(int32_t eventType, int32_t count, IObjectUnknown** objects) = 0;

protected:
    ~ISessionCallback() = default;
};

// The user's session (IConnection3::createSession, IConnection2::
// openSession). Every operation returns 0 or a negative code with the error
// as the calling thread's last exception.
class ISession : public virtual IObjectUnknown {
public:
    // The session id as decimal text; the text stays the session's while it lives.
    virtual int32_t getId(const char** id) = 0;
    // sendTaskInputWithPriority without priority and attributes.
    virtual int32_t sendTaskInput(IObjectUnknown* message, IObjectUnknown** taskInputHandle) = 0;
    virtual int32_t fetchTaskOutput(uint32_t count, int32_t timeoutInSeconds, IObjectUnknown** outputs) = 0;
    // Returns 0; the manager is not told.
    virtual int32_t signalEndOfInput() = 0;
    virtual int32_t close(int32_t closeFlags, int32_t reserved) = 0;

protected:
    ~ISession() = default;
};

class ISession2 : public virtual ISession {
public:
    virtual int32_t sendTaskInputWithPriority(IObjectUnknown* message, bool priority,
                                              IObjectUnknown** taskInputHandle) = 0;

protected:
    ~ISession2() = default;
};

class ISession3 : public virtual ISession2 {
public:
    using ISession2::sendTaskInputWithPriority;
    // New common data; the second argument is not read.
    virtual int32_t update(IObjectUnknown* commonData, void* reserved) = 0;
    // Submits one task input (an IOutputStream) with its priority and named
    // attributes (may be null); *taskInputHandle receives the handle's
    // IObjectUnknown.
    virtual int32_t sendTaskInputWithPriority(IObjectUnknown* message, bool priority, IObjectUnknown* attributes,
                                              IObjectUnknown** taskInputHandle) = 0;

protected:
    ~ISession3() = default;
};

}  // namespace kelo

#endif
