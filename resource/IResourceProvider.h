#ifndef RESOURCE_IRESOURCEPROVIDER_H
#define RESOURCE_IRESOURCEPROVIDER_H

#include "resource/IResReleaseCallback.h"
#include "resource/IResourceConsumer.h"
#include "resource/IXrmRes.h"
#include "base/Referable.h"

#include <ace/SString.h>

#include <cstdint>
#include <vector>

// The resource manager's operations as its users see them. Each returns 0 or
// a negative error code whose error object is the calling thread's last error.
//
// A consumer has one allocation. Granted slots arrive later through
// IResourceConsumer::onResource. With a housekeeping period set, changes of
// the wanted count and returned slots are only recorded and carried out by
// the next housekeeping pass; without one they go to the orchestration
// layer at once.
class IResourceProvider {
public:
    // Registers the consumer with the orchestration layer under the id; value
    // is passed on when useValue is set. scheduleInterval (seconds, 0 for no
    // wish) can only shorten the housekeeping period.
    virtual int32_t registerConsumer(Ref<IResourceConsumer> resConsumer, const ACE_CString& consumerId,
                                     const ACE_CString& description, uint32_t scheduleInterval, int32_t value,
                                     bool useValue) = 0;
    virtual int32_t unregisterConsumer(const ACE_CString& consumerId) = 0;
    // Asks for the consumer's allocation of minRes to maxRes slots (neither 0)
    // and keeps its id; a requirement "any" is sent empty. The resource type
    // must not be empty; it is not sent.
    virtual int32_t getResources(const ACE_CString& consumer, uint32_t minRes, uint32_t maxRes,
                                 const ACE_CString& resReq, const ACE_CString& resGrp, const ACE_CString& resType,
                                 int32_t allocOption) = 0;
    // One slot: a consumer with an allocation re-allocates it to 1 slot (the
    // result is 1 when the orchestration daemon does not answer), otherwise
    // as getResources with 1, 1 and option 0.
    virtual int32_t getOneResource(const ACE_CString& consumer, const ACE_CString& resReq,
                                   const ACE_CString& resGrp, const ACE_CString& resType) = 0;
    // Drops the consumer's allocation id and pending requests, then frees the
    // allocation (an empty id is passed on as it is).
    virtual int32_t cancel(const ACE_CString& consumerId) = 0;
    // Gives the slot back and asks for another one, blocking its host when
    // blackList is set. When the request is carried out at once (not
    // recorded), the callback, when set, is told 0 on success and 1 on
    // failure; a recorded request's callback is told by the housekeeping pass.
    virtual int32_t replace(Ref<IXrmRes> xrmRes, bool blackList, Ref<IResReleaseCallback> callback) = 0;
    // Gives the slot back for good. A host the orchestration layer no longer
    // counts in the allocation (errors 18 and 20) counts as given back.
    virtual int32_t release(Ref<IXrmRes> xrmRes) = 0;
    // Starts the command (environment entries "NAME=value") in a container on
    // the slot; the slot keeps the container's id.
    virtual int32_t provisionAs(const ACE_CString& rudCmd, const std::vector<ACE_CString>& environment,
                                const ACE_CString& runAs, const ACE_CString& workDir, Ref<IXrmRes> xrmRes) = 0;
    // Signal 7 (kill) and signal 1 to the slot's container.
    virtual int32_t killContainer(Ref<IXrmRes> xrmRes) = 0;
    virtual int32_t signalContainer1(Ref<IXrmRes> xrmRes) = 0;
    // Records the new wanted count; the housekeeping pass (or a later
    // re-allocation) tells the orchestration layer.
    virtual int32_t modify(const ACE_CString& consumerId, uint32_t maxRes) = 0;

protected:
    ~IResourceProvider() = default;
};

#endif
