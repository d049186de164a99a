#ifndef PROFILE_IBOUNDARYMANAGERCONFIG_H
#define PROFILE_IBOUNDARYMANAGERCONFIG_H

#include <ace/SString.h>

#include <cstdint>
#include <map>

namespace boundaryManager {

typedef std::map<ACE_CString, ACE_CString> TextMap;

// A measured element: "description", "minValue", "maxValue" when set, and
// free additional values such as "dampenningFactor" and "VirtualAddressMax".
struct BoundaryElementDefinition {
    ACE_CString elementName;
    TextMap values;
    TextMap additionalValues;
};

// The thresholds of one element: event name to threshold value.
struct BoundaryDefinition {
    ACE_CString elementName;
    TextMap events;
};

// The configuration side of the process-wide boundary manager. Each
// operation returns 0 or a negative code with the thread's last error set.
class IBoundaryManagerConfig {
public:
    // Defines or redefines a measured element.
    virtual int32_t addElementDefinition(const BoundaryElementDefinition& definition) = 0;
    // Sets the event thresholds of an element.
    virtual int32_t addBoundaryDefinition(const BoundaryDefinition& definition) = 0;
    // Applies one global setting by name.
    virtual int32_t addConfigValue(const ACE_CString& name, const ACE_CString& value) = 0;
    virtual int32_t reset() = 0;
    virtual ~IBoundaryManagerConfig() = default;
};

}  // namespace boundaryManager

#endif
