#ifndef RESOURCE_IXRMRES_H
#define RESOURCE_IXRMRES_H

#include "base/Referable.h"

#include <ace/SString.h>

// One leased slot: the host it is on, that host's CPU factor and OS type,
// the container running in it (empty while none), and the allocation and
// consumer it belongs to.
class IXrmRes : public virtual Referable {
public:
    ~IXrmRes() override = default;
    // Set as the slot is made and never changed: read without a copy.
    virtual const ACE_CString& getName() = 0;
    virtual float getCpuFactor() = 0;
    virtual ACE_CString getOsType() = 0;
    virtual ACE_CString getContainerId() = 0;
    virtual void setContainerId(const ACE_CString& containerId) = 0;
    virtual ACE_CString getAllocationId() = 0;
    virtual ACE_CString getConsumerId() = 0;
    // Writes the slot to the log at the dump level (ResLog.h).
    virtual void dump(int level) = 0;
};

#endif
