#ifndef RESOURCE_IRESOURCEPROVIDER_H
#define RESOURCE_IRESOURCEPROVIDER_H

#include "IResourceConsumer.h"
#include "IXrmRes.h"
#include "Referable.h"

#include <ace/SString.h>

#include <cstdint>
#include <vector>

// The resource manager's operations as its users see them. Each returns 0 or
// a negative error code whose error object is the calling thread's last error.
// (The allocation requests join these operations in their places, after
// unregisterConsumer and after signalContainer1.)
class IResourceProvider {
public:
    // Registers the consumer with the orchestration layer under the id; value
    // is passed on when useValue is set. scheduleInterval (seconds, 0 for no
    // wish) can only shorten the housekeeping period.
    virtual int32_t registerConsumer(Ref<IResourceConsumer> resConsumer, const ACE_CString& consumerId,
                                     const ACE_CString& description, uint32_t scheduleInterval, int32_t value,
                                     bool useValue) = 0;
    virtual int32_t unregisterConsumer(const ACE_CString& consumerId) = 0;
    // Starts the command (environment entries "NAME=value") in a container on
    // the slot; the slot keeps the container's id.
    virtual int32_t provisionAs(const ACE_CString& rudCmd, const std::vector<ACE_CString>& environment,
                                const ACE_CString& runAs, const ACE_CString& workDir, Ref<IXrmRes> xrmRes) = 0;
    // Signal 7 (kill) and signal 1 to the slot's container.
    virtual int32_t killContainer(Ref<IXrmRes> xrmRes) = 0;
    virtual int32_t signalContainer1(Ref<IXrmRes> xrmRes) = 0;

protected:
    ~IResourceProvider() = default;
};

#endif
