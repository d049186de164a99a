#ifndef SDK_BASE_SECURITYMANAGER_H
#define SDK_BASE_SECURITYMANAGER_H

#include "BaseObjectRoot.h"
#include "IApiComponent.h"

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

    // Forgets a security context's token: sets the caller's pointer to null,
    // releasing nothing.
    void freeToken(void*& token, int32_t length);

protected:
    ~SecurityManager() override;
};

}  // namespace kelo

#endif
