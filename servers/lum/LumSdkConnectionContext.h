#ifndef SERVERS_LUM_LUMSDKCONNECTIONCONTEXT_H
#define SERVERS_LUM_LUMSDKCONNECTIONCONTEXT_H

#include "IApplication.h"
#include "ISdkConnectionContext.h"
#include "VorData.h"

#include <ace/SString.h>

class IVorAPIConnectRespClient;

// One client connect that passed authentication and the application look-up,
// kept by the application's handle until its session manager is up or has
// failed. (Stand-in: the answers go through the connect interface's typed
// sender, which comes with the client connect service; until then an answer
// is only logged and a failure answer reports that no sender exists, -9.)
class SdkConnectionContext : public ISdkConnectionContext {
public:
    SdkConnectionContext(const ACE_CString& connectionId, const ACE_CString& contextId, const ACE_CString& userName,
                         const VorData& token, Ref<IApplication> application, IVorAPIConnectRespClient* sender,
                         bool isReconnect);

    void sdkReply(const ACE_CString& url) override;
    int32_t sdkReply(const IVorErrorInfo* error) override;

    const ACE_CString& getConnectionId() const { return connectionId_; }
    const ACE_CString& getContextId() const { return contextId_; }
    const ACE_CString& getUserName() const { return userName_; }
    const VorData& getToken() const { return token_; }
    bool isReconnect() const { return isReconnect_; }
    IVorAPIConnectRespClient* getSender() const { return respClient_; }

private:
    const bool isReconnect_;
    IVorAPIConnectRespClient* respClient_;
    const ACE_CString connectionId_;
    const ACE_CString contextId_;
    const VorData token_;
    const ACE_CString userName_;
    Ref<IApplication> application_;
};

#endif
