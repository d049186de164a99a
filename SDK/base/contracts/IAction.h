#ifndef SDK_BASE_IACTION_H
#define SDK_BASE_IACTION_H

#include "SDK/base/public/IException.h"
#include "SDK/base/public/IObjectUnknown.h"

#include <cstdint>
#include <string>

namespace tranzo {
class Proxy;
}

// A client action: one request to the director or a session manager, its
// answer and the wait of whoever submitted it. The operations raise their
// failures (InterfaceSmartPtr<IException>).
namespace kelo {

class IActionHandler;
class IPhysicalConnection;
class IWaitHandle;

// The states callers read; the others mark the way there.
enum ActionState : int32_t {
    ACTION_CREATED = 1,
    ACTION_SUCCEEDED = 2,
    ACTION_FAILED = 3,
    ACTION_EXECUTING = 4,
    ACTION_SENT = 5,
    ACTION_SUSPENDED = 6,
    ACTION_ACCEPTED = 7,
    ACTION_DISCONNECTED = 8,
};

constexpr int32_t TIMEOUT_INFINITE = -1;

class IAction : public virtual IObjectUnknown {
public:
    // Sends the request.
    virtual void execute() = 0;
    virtual std::string getName() = 0;
    // The key under which handlers keep the action and route its answers;
    // fixed when the action is made, so it is read without a lock or a copy.
    virtual const std::string& getContext() = 0;
    // Set by the one that submits the action, before it enters it in a table
    // or executes it: no other thread reaches the action yet.
    virtual void setHandler(IActionHandler* handler) = 0;
    // Not counted for the caller.
    virtual IActionHandler* getHandler() = 0;
    virtual void setWaitHandle(IWaitHandle* waitHandle) = 0;
    // Not counted for the caller.
    virtual IWaitHandle* getWaitHandle() = 0;
    virtual int32_t getState() = 0;
    virtual void setState(int32_t state) = 0;
    // Raises the stored failure (it stays stored).
    [[noreturn]] virtual void throwLastException() = 0;
    virtual void setLastException(IException* exception) = 0;
    // With a reference for the caller; null when none is stored.
    virtual void getLastException(IException** out) = 0;
    // The submitter's wait; -1 (TIMEOUT_INFINITE) waits without limit.
    virtual int32_t getTimeoutInSeconds() = 0;
    virtual void setTimeoutInSeconds(int32_t seconds) = 0;
    // Not counted for the caller; may be null.
    virtual IPhysicalConnection* getPhysicalConnection() = 0;
    virtual void setProxy(tranzo::Proxy* proxy) = 0;
    virtual tranzo::Proxy* getProxy() = 0;
    // Fail at once on a send failure or a lost connection.
    virtual void setShouldFailOnAnyError(bool fail) = 0;
    virtual bool getShouldFailOnAnyError() = 0;
    virtual void disconnectSensed() = 0;

protected:
    ~IAction() = default;
};

// Whoever runs actions: submit registers and starts one and returns the
// wait handle (counted for the caller) that the action signals when it ends;
// cancel forgets it.
class IActionHandler : public virtual IObjectUnknown {
public:
    virtual IWaitHandle* submit(IAction* action, bool handlerIsSet) = 0;
    virtual void cancel(IAction* action) = 0;

protected:
    ~IActionHandler() = default;
};

}  // namespace kelo

#endif
