#ifndef SDK_BASE_CLIENTSECURITYCONTEXT_H
#define SDK_BASE_CLIENTSECURITYCONTEXT_H

#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/contracts/IApiManagers.h"
#include "SDK/base/contracts/IClientSecurityContext.h"
#include "SDK/base/public/IConnectionSecurityCallback.h"

#include <string>

namespace kelo {

class SecurityManager;

// One connection's security context (IClientSecurityContext): the library's
// client handle and the user's callback, which it asks for credentials when
// the library calls back. Every operation but freeToken holds the object
// lock throughout, the library's calls back included (the lock is
// recursive); the security manager is found before it. Made with the callback (null for none) and the application
// name, which failures name; it needs no initialisation.
class ClientSecurityContext : public BaseObjectRoot, public IClientSecurityContext {
public:
    static constexpr const char* SOURCE_NAME = "KeloClientSecurityContext";

    // The security manager is asked of the managers only when the callback
    // needs it (not owned).
    ClientSecurityContext(IConnectionSecurityCallback* callback, const std::string& applicationName,
                          IApiManagers& managers);

    int32_t QueryInterface(const char* iid, void** out) override;

    uint32_t getInternalContext() override;
    void setInternalContext(uint32_t handle) override;
    void bind() override;
    void unbind() override;
    void invalidateCallback() override;
    void getToken(void** token, int32_t* length) override;
    void freeToken(void** token, int32_t length) override;
    // A callback that throws: 0x86004E81 ("delegateSecurityCallback", the
    // application name); a negative answer: 0x86004E80
    // ("delegateSecurityCallback(<kind>)", the answer); both logged at ERROR.
    void delegateSecurityCallback(int32_t kind, void** buffer, int32_t* length) override;

protected:
    ~ClientSecurityContext() override;

private:
    // The process's security manager when needed, else null.
    SecurityManager* securityManagerIf(bool needed);
    bool hasCallback();

    uint32_t internalContext_ = 0;
    const std::string applicationName_;
    IConnectionSecurityCallback* securityCallback_;
    IApiManagers& managers_;
};

}  // namespace kelo

#endif
