#ifndef SDK_BASE_WAITHANDLE_H
#define SDK_BASE_WAITHANDLE_H

#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/core/ManualResetEvent.h"

#include <cstdint>
#include <string>

namespace kelo {

// A signal one thread waits on and another sets. It stays set, for every
// present and later waiter, until reset. Its operations raise their failures
// (InterfaceSmartPtr<IException>) instead of returning a code.
class IWaitHandle : public virtual IObjectUnknown {
public:
    // -1 waits without limit; any other value waits at most that many seconds
    // from now (0 only looks) and raises 0x86004E7C
    // "WaitHandle.wait.timoutinseconds" when the time runs out.
    virtual void wait(int32_t timeoutInSeconds) = 0;
    virtual void signal() = 0;
    virtual void reset() = 0;
    // A name text of the request waited for.
    virtual void setContext(const std::string& context) = 0;
    virtual std::string getContext() = 0;

protected:
    ~IWaitHandle() = default;
};

// The API's wait handle over a manual-reset event, not signalled at
// construction. A negative time-out other than -1 only looks, as 0 does.
class WaitHandle : public BaseObjectRoot, public IWaitHandle {
public:
    WaitHandle();
    // With its context from the start: set before the handle is shared, it
    // takes no lock.
    explicit WaitHandle(const std::string& context);
    int32_t QueryInterface(const char* iid, void** out) override;

    void wait(int32_t timeoutInSeconds) override;
    void signal() override;
    void reset() override;
    void setContext(const std::string& context) override;
    std::string getContext() override;

protected:
    ~WaitHandle() override;

private:
    ManualResetEvent event_;
    std::string context_;
};

}  // namespace kelo

#endif
