#ifndef SDK_BASE_SECURITYMANAGER_H
#define SDK_BASE_SECURITYMANAGER_H

#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/core/IApiComponent.h"
#include "SDK/base/contracts/IClientSecurityContext.h"

namespace kelo {

// The API component through which the client library uses the security
// library. The library is initialised the first time any security manager
// of the process is initialised, and never again: the process-wide flag is
// never cleared.
class SecurityManager : public BaseObjectRoot, public IApiComponent {
public:
    SecurityManager();

    int32_t QueryInterface(const char* iid, void** out) override;
    // 0x86004E3C "SecurityManager.Already Init" when already initialised; a
    // failing library initialisation gives its code ("SecurityManager.
    // initializeComponent.SecLib.init" when it left no error).
    int32_t initializeComponent(int32_t argument) override;
    // No effect.
    int32_t shutdownComponent() override;
    // Clears the initialised flag only: it takes no lock and leaves the
    // library initialised.
    int32_t uninitializeComponent() override;

    // Registers the context with the library (kinds 1, 3, 2, 4 with
    // smSecCallback) and stores the handle in it; the registration holds a
    // reference on the context until unbindContext. A null context is an
    // assertion failure; a library failure is raised (0x91015F92).
    void bindNewContext(IClientSecurityContext* context);
    // Gives the context's handle back to the library, clears it and drops
    // the registration's reference.
    void unbindContext(IClientSecurityContext* context);
    // A token of the context's handle (0x91015F9F when the library makes none).
    void generateToken(IClientSecurityContext* context, void** token, int32_t* length);
    // Forgets a security context's token: sets the caller's pointer to null,
    // releasing nothing. The token stays the library's until the context is
    // unbound (sec_client_finalize frees it).
    void freeToken(void*& token, int32_t length);

protected:
    ~SecurityManager() override;
};

// The plain function the library calls for a credential: asks the context
// given as callback data (delegateSecurityCallback). 0 when it answered; 1
// when it failed, its error then being the thread's last exception.
extern "C" int smSecCallback(int32_t kind, void* callbackData, void** buffer, int32_t* length);

}  // namespace kelo

#endif
