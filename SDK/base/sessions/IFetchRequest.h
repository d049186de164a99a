#ifndef SDK_BASE_IFETCHREQUEST_H
#define SDK_BASE_IFETCHREQUEST_H

#include "SDK/base/public/IException.h"
#include "SDK/base/public/IObjectUnknown.h"

#include <cstdint>
#include <vector>

namespace kelo {

// The waiter of one synchronous fetch: the fetching thread waits on it while
// the operation thread hands it results. Its operations raise their failures
// (InterfaceSmartPtr<IException>).
class IFetchRequest : public virtual IObjectUnknown {
public:
    // The results still wanted.
    virtual uint32_t getCount() = 0;
    // Blocks the fetching thread until the request is finished; raises the
    // error that ended it unless it had accepted results, which it delivers.
    virtual void wait() = 0;
    virtual void signal() = 0;
    // Takes the result unless the request is already satisfied (false: the
    // caller keeps it).
    virtual bool addReply(uint32_t taskId, IObjectUnknown* outputHandle) = 0;
    // Refuses every later reply; does not wake the waiter.
    virtual void cancel() = 0;
    // Cancelled, or as many results as wanted.
    virtual bool isSatisfied() = 0;
    // The ids of the accepted results in arrival order, the request's own list.
    virtual const std::vector<uint32_t>& getIds() = 0;
    // Lowers the wanted count to what is available; never raises it.
    virtual void adjustCount(uint32_t available) = 0;
    // The held error, not counted for the caller; null when none.
    virtual IException* getLastException() = 0;
    virtual void setLastException(IException* exception) = 0;
    // True for a request of time-out 0: it takes only what is queued.
    virtual bool shouldGetAllAvailable() = 0;

protected:
    ~IFetchRequest() = default;
};

}  // namespace kelo

#endif
