#ifndef SDK_COM_SECURITYCALLBACKPROXY_H
#define SDK_COM_SECURITYCALLBACKPROXY_H

/* kelobase's connection security callback over a client's
 * IKeloConnectionSecurityCallback. kelobase calls it on the thread that needs
 * the credential (often one of its own); nothing marshals the call, so the
 * client's object must accept calls from another thread. Not a COM object:
 * the connection wrapper owns it and frees it after its kelobase connection
 * is released. */

#include "SDK/base/public/IConnectionSecurityCallback.h"
#include "SDK/COM/KeloInterfaces.h"

namespace kelocom {

class CKeloConnectionSecurityCallbackProxy final : public kelo::IConnectionSecurityCallback {
public:
    explicit CKeloConnectionSecurityCallbackProxy(IKeloConnectionSecurityCallback* callback);
    ~CKeloConnectionSecurityCallbackProxy();
    CKeloConnectionSecurityCallbackProxy(const CKeloConnectionSecurityCallbackProxy&) = delete;
    CKeloConnectionSecurityCallbackProxy& operator=(const CKeloConnectionSecurityCallbackProxy&) = delete;

    // Kinds 1 user name, 2 authentication name, 3 password, 4 lifetime; the
    // answer's UTF-8 bytes (no terminator) in a security buffer. 0 on
    // success; 0x80000001 for another kind or a failing member (with a
    // kelobase last exception naming it); E_FAIL when no buffer is had.
    int32_t supplyCredential(int32_t kind, void** buffer, int32_t* length) override;

private:
    IKeloConnectionSecurityCallback* callback_;
};

}  // namespace kelocom

#endif
