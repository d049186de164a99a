#ifndef RESOURCE_IRESOURCECONSUMER_H
#define RESOURCE_IRESOURCECONSUMER_H

#include "resource/IXrmRes.h"
#include "base/Referable.h"

#include <ace/SString.h>

#include <cstdint>
#include <vector>

// What a resource consumer implements to hear of its slots: one granted slot,
// one slot taken by force, and slots being taken back (one host name per
// slot). A negative result of onResource leaves its error as the thread's
// last error.
class IResourceConsumer : public virtual Referable {
public:
    virtual int32_t onResource(Ref<IXrmRes> resource) = 0;
    virtual int32_t onReclaimForce(Ref<IXrmRes> resource) = 0;
    virtual int32_t onReclaimResource(const std::vector<ACE_CString>& hosts, int gracePeriod, bool keepRunning,
                                      int releaseOnReclam) = 0;
};

#endif
