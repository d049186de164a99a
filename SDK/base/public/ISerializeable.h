#ifndef SDK_BASE_ISERIALIZEABLE_H
#define SDK_BASE_ISERIALIZEABLE_H

#include "IObjectUnknown.h"

#include <cstdint>

namespace kelo {

// A user message that writes itself into a stream object (one that answers
// IOutputStream) and reads itself back from one (IInputStream). Each returns
// 0 or a negative code with the error object as the thread's last exception.
class ISerializeable : public virtual IObjectUnknown {
public:
    virtual int32_t serialize(IObjectUnknown* outputStream) = 0;
    virtual int32_t deserialize(IObjectUnknown* inputStream) = 0;

protected:
    ~ISerializeable() = default;
};

class IMessage : public virtual ISerializeable {
protected:
    ~IMessage() = default;
};

}  // namespace kelo

#endif
