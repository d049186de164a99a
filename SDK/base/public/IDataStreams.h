#ifndef SDK_BASE_IDATASTREAMS_H
#define SDK_BASE_IDATASTREAMS_H

#include "IObjectUnknown.h"

#include <cstdint>

namespace kelo {

// The typed item streams of task inputs, outputs and common data: a
// byte-order octet, then items of a type octet and a CDR value (codes in
// StreamItemTypes.h). Every operation returns 0 or a negative code with the
// error object kept as the thread's last exception. The third argument of
// read, readBytes, write and writeBytes is not looked at (callers pass 0).
class IInputStream : public virtual IObjectUnknown {
public:
    // Reads the next item, which must be of the type, into *value (for
    // characters, a buffer of the count given by the string's length item).
    virtual int32_t read(void* value, int32_t type, int32_t reserved) = 0;
    // Reads the next item, which must be a bytes item of exactly size octets.
    virtual int32_t readBytes(void* buffer, uint32_t size, int32_t reserved) = 0;
    // Back to the first item.
    virtual int32_t reset() = 0;
    // The octets not yet read.
    virtual int32_t getSize(uint32_t* size) = 0;

protected:
    ~IInputStream() = default;
};

class IOutputStream : public virtual IObjectUnknown {
public:
    // Appends one item; *value is a variable of the item's type (for
    // characters, a zero-terminated text).
    virtual int32_t write(const void* value, int32_t type, int32_t reserved) = 0;
    // Appends one bytes item.
    virtual int32_t writeBytes(const void* data, uint32_t size, int32_t reserved) = 0;
    // Empties the stream.
    virtual int32_t reset() = 0;
    // The octets written so far, the byte-order octet and padding included.
    virtual int32_t getSize(uint32_t* size) = 0;

protected:
    ~IOutputStream() = default;
};

}  // namespace kelo

#endif
