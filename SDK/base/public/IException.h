#ifndef SDK_BASE_IEXCEPTION_H
#define SDK_BASE_IEXCEPTION_H

#include "IObjectUnknown.h"

namespace kelo {

// The API's error object: a result code, a description, a source and named
// attributes (AppErrorAttributes.h). Every operation returns a result code.
// Texts handed out stay valid until the member changes or the object goes.
class IException : public virtual IObjectUnknown {
public:
    virtual int32_t getDescription(const char** out) = 0;
    virtual int32_t setDescription(const char* description) = 0;
    // Three operations kept in their places for binary callers; they answer
    // "not implemented" and change nothing.
    virtual int32_t unsupportedSlot3(void* argument) = 0;
    virtual int32_t unsupportedSlot4(void* argument) = 0;
    virtual int32_t unsupportedSlot5() = 0;
    virtual int32_t getSource(const char** out) = 0;
    virtual int32_t setSource(const char* source) = 0;
    virtual int32_t getCode(int32_t* out) = 0;
    virtual int32_t setCode(int32_t code) = 0;
    // What out and value point to depends on the attribute (AppErrorAttributes.h).
    virtual int32_t getAttribute(const char* name, void* out) = 0;
    virtual int32_t setAttribute(const char* name, const void* value) = 0;

protected:
    ~IException() = default;
};

}  // namespace kelo

#endif
