#ifndef SERVERS_ORK_BOUNDARY_IBOUNDARYELEMENT_H
#define SERVERS_ORK_BOUNDARY_IBOUNDARYELEMENT_H

#include "base/Referable.h"

#include <ace/SString.h>

#include <cstdint>

namespace boundaryManager {

// One measured quantity as handlers and providers see it. Each getter fills
// the place it is given and returns 0, or a negative code with the thread's
// last error set (a null place is refused without writing anything).
class IBoundaryElement : public virtual Referable {
public:
    virtual int32_t getName(ACE_CString* name) = 0;
    // The best end of the scale.
    virtual int32_t getMin(double* value) = 0;
    // The worst end of the scale.
    virtual int32_t getMax(double* value) = 0;
    // The newest measured value (not the mean).
    virtual int32_t getCurrent(double* value) = 0;
    // A value of the element's configuration table ("VirtualAddressMax").
    virtual int32_t getConfigString(const ACE_CString& key, ACE_CString* value) = 0;

    // Shorthands for callers that fill a variable of their own.
    int32_t getName(ACE_CString& name) { return getName(&name); }
    int32_t getCurrent(double& value) { return getCurrent(&value); }
};

}  // namespace boundaryManager

#endif
