#ifndef SERVERS_LUM_LUMSDKCONNECTIONCONTEXT_H
#define SERVERS_LUM_LUMSDKCONNECTIONCONTEXT_H

#include "servers/lum/contracts/IApplication.h"
#include "servers/lum/contracts/ISdkConnectionContext.h"
#include "common/memory/VorData.h"

#include <ace/SString.h>

class IVorAPIConnectRespClient;
namespace tranzo {
class Proxy;
}

// One client connect that passed authentication and the application look-up,
// kept by the application's handle until its session manager is up or has
// failed, and answered through the sender of the client's channel. The
// context holds a reference on that sender and on its proxy, so it may
// outlive the channel's server: a late answer then fails in the messaging
// layer and disturbs nothing.
//
// A connect is answered with connectionEstablished (context id, connection
// id, [manager URL, user], token, profile text and one NUL); a reconnect
// with reconnectionEstablished (connection id, the same list, token; no
// profile). A failure goes out as connectionFailed (context id) or
// reconnectionFailed (connection id).
class SdkConnectionContext : public ISdkConnectionContext {
public:
    // A null sender answers nothing (a failure answer then gives -9).
    SdkConnectionContext(const ACE_CString& connectionId, const ACE_CString& contextId, const ACE_CString& userName,
                         const VorData& token, Ref<IApplication> application, IVorAPIConnectRespClient* sender,
                         bool isReconnect);
    ~SdkConnectionContext() override;
    SdkConnectionContext(const SdkConnectionContext&) = delete;
    SdkConnectionContext& operator=(const SdkConnectionContext&) = delete;

    // A failed send is not reported.
    void sdkReply(const ACE_CString& url) override;
    // The sender's result.
    int32_t sdkReply(const IVorErrorInfo* error) override;

    const ACE_CString& getConnectionId() const { return connectionId_; }
    const ACE_CString& getContextId() const { return contextId_; }
    const ACE_CString& getUserName() const { return userName_; }
    const VorData& getToken() const { return token_; }
    bool isReconnect() const { return isReconnect_; }
    IVorAPIConnectRespClient* getSender() const { return respClient_; }

private:
    const bool isReconnect_;
    IVorAPIConnectRespClient* const respClient_;
    tranzo::Proxy* const proxy_;
    const ACE_CString connectionId_;
    const ACE_CString contextId_;
    const VorData token_;
    const ACE_CString userName_;
    Ref<IApplication> application_;
};

#endif
