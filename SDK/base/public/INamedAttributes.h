#ifndef SDK_BASE_INAMEDATTRIBUTES_H
#define SDK_BASE_INAMEDATTRIBUTES_H

#include "IObjectUnknown.h"

#include <cstdint>

namespace kelo {

// Named values a client gives to a session or a task ("serviceName",
// "sessionPriority", "sessionTag", "taskTag"), each checked by the API's
// configuration when it is set. Results are 0 or a negative code with the
// error object as the thread's last exception.
class INamedAttributes : public virtual IObjectUnknown {
public:
    // Sets the name to the text; a null value removes the name.
    virtual int32_t setStringAttribute(const char* name, const char* value) = 0;
    // Not supported: 0x86004E38.
    virtual int32_t reserved1(void* first, void* second) = 0;
    // Sets the name to the value's decimal text.
    virtual int32_t setInt64Attribute(const char* name, int64_t value) = 0;
    // Not supported: 0x86004E38.
    virtual int32_t reserved2(void* first, void* second, void* third) = 0;
    virtual int32_t reserved3(void* first, void* second, void* third) = 0;

protected:
    ~INamedAttributes() = default;
};

}  // namespace kelo

#endif
