#ifndef SDK_BASE_OUTSTANDINGFETCHREQUEST_H
#define SDK_BASE_OUTSTANDINGFETCHREQUEST_H

#include "SDK/base/core/BaseEnumItems.h"
#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/public/IEnumItems.h"
#include "SDK/base/sessions/IFetchRequest.h"
#include "SDK/base/contracts/IReconnect.h"
#include "SDK/base/core/InterfaceSmartPtr.h"
#include "SDK/base/core/ManualResetEvent.h"

#include <vector>

namespace kelo {

// The waiter behind one queued fetch of a session: it counts the results
// wanted and received, applies the caller's time-out and fills the
// enumerator the fetch returns. The session keeps it in its list of waiting
// fetches and the operation thread feeds it (BaseSession::stimulateDelivery).
// The wanted count is unsigned, as the caller's count is: a count above
// 2147483647 stays a count that can be met.
class OutstandingFetchRequest : public BaseObjectRoot, public IReconnectSync, public IFetchRequest {
public:
    static constexpr const char* SOURCE_NAME = "KeloOutstandingFetchRequest";

    // The enumerator must be a BaseEnumItems; a time-out of 0 only takes
    // what is queued when the request is first served.
    OutstandingFetchRequest(uint32_t wanted, IEnumItems* enumerator, int32_t timeoutInSeconds);

    int32_t QueryInterface(const char* iid, void** out) override;

    // Makes the wait handle; 0x86004E3C "OutstandingFetchRequest.Already
    // Init" the second time.
    void init();

    uint32_t getCount() override { return wanted_; }
    // Waits for the time-out (-1 and 0: without limit). A time-out is not an
    // error: the request is cancelled and returns what it has. A held error
    // is logged at ERROR; it is raised, the enumerator left empty, only when
    // no result had been accepted (accepted results are delivered).
    void wait() override;
    void signal() override;
    bool addReply(uint32_t taskId, IObjectUnknown* outputHandle) override;
    void cancel() override;
    bool isSatisfied() override;
    const std::vector<uint32_t>& getIds() override;
    void adjustCount(uint32_t available) override;
    IException* getLastException() override;
    void setLastException(IException* exception) override;
    bool shouldGetAllAvailable() override { return getAllAvailable_; }

    // The request keeps waiting.
    void reconnectSuccessful(IReconnectHost* host, IReconnectDescriptor* descriptor) override;
    // Ends the wait with 0x86004E70 (message 20080 with "fetchTaskOutput",
    // "client disconnected" without the catalogue).
    void reconnectFailed(IReconnectHost* host, IReconnectDescriptor* descriptor) override;

protected:
    ~OutstandingFetchRequest() override;

private:
    // The caller holds the object lock: addReply asks under the taking it has.
    bool isSatisfiedLocked();
    uint32_t wanted_;
    uint32_t received_ = 0;
    // Held here: a fetch made a wait handle object of its own for nothing else.
    ManualResetEvent answered_;
    // Grown as replies come, not by node: what the enumerator takes over.
    BaseEnumItems::Items outputs_;
    std::vector<uint32_t> ids_;
    InterfaceSmartPtr<IEnumItems> enumerator_;
    bool cancelled_ = false;
    const int32_t timeout_;
    const bool getAllAvailable_;
    InterfaceSmartPtr<IException> lastException_;
};

}  // namespace kelo

#endif
