#ifndef SDK_BASE_ICLIENTSECURITYCONTEXT_H
#define SDK_BASE_ICLIENTSECURITYCONTEXT_H

#include "SDK/base/public/IObjectUnknown.h"

#include <cstdint>

namespace kelo {

// A connection's security context: the security library's client handle
// for the connection and the user's callback behind it. The operations
// raise their failures (InterfaceSmartPtr<IException>).
class IClientSecurityContext : public virtual IObjectUnknown {
public:
    // The library's handle; 0 while not bound.
    virtual uint32_t getInternalContext() = 0;
    virtual void setInternalContext(uint32_t handle) = 0;
    // With a user callback: registers the context with the library.
    virtual void bind() = 0;
    // When bound: gives the library's handle back.
    virtual void unbind() = 0;
    // Unbinds and forgets the user's callback: later tokens stay empty.
    virtual void invalidateCallback() = 0;
    // With a user callback: a copy of a token from the library, the
    // caller's until freeToken (it outlives the library's handle); otherwise
    // the outputs are left as they are.
    virtual void getToken(void** token, int32_t* length) = 0;
    // Frees a token getToken gave and sets *token to null, when a pointer is given.
    virtual void freeToken(void** token, int32_t length) = 0;
    // Asks the user's callback for one credential kind; nothing without one.
    virtual void delegateSecurityCallback(int32_t kind, void** buffer, int32_t* length) = 0;

protected:
    ~IClientSecurityContext() = default;
};

}  // namespace kelo

#endif
