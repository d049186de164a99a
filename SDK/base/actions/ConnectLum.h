#ifndef SDK_BASE_CONNECTLUM_H
#define SDK_BASE_CONNECTLUM_H

#include "SDK/base/actions/BaseAction.h"
#include "SDK/base/contracts/IClientSecurityContext.h"
#include "interfaces/client/IVorAPIConnect.h"
#include "interfaces/client/IVorAPIConnectResp.h"

#include <ace/Message_Block.h>

#include <string>

namespace kelo {

class ISessionConnection;

// The director-connect action: sends IVorAPIConnect::connect with its
// context, the connection's application name and the token its security
// context makes (a zero-length block without one), or reconnect when made
// with a connection id, through a proxy of its own on the physical
// connection's channel, and keeps what the director answers. The token is
// given back to the security context on every way out of execute and never
// logged. Its wait is the API call time-out.
class ConnectLum : public BaseAction, public IVorAPIConnectClient, public IVorAPIConnectResp::CallCompletionImp {
public:
    // 0x86004E3E "LUMConnect Proxy" when the physical connection has no channel.
    ConnectLum(ISessionConnection* connection, IPhysicalConnection* physicalConnection, const std::string& connectionId);

    void execute() override;

    // The results, under the action's lock. The blocks stay the action's
    // (asserted present); a caller that keeps one duplicates it.
    ACE_Message_Block* getAppProfile();
    ACE_Message_Block* getTokenBlock();
    std::string getSessionManagerUrl();
    std::string getConnectionId();
    // The second connection attribute: the user the director authenticated.
    std::string getUserName();

    // The director's answers (routed by the connection manager).
    void connectionEstablished(const ACE_CString& contextId, const ACE_CString& connectionId,
                               corvCDRMarshal::Owned<VorStringVector> connectionAttrs,
                               corvCDRMarshal::Owned<ACE_Message_Block> token,
                               corvCDRMarshal::Owned<ACE_Message_Block> appProfile) override;
    void connectionFailed(const ACE_CString& contextId, corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;
    void reconnectionEstablished(const ACE_CString& connectionId,
                                 corvCDRMarshal::Owned<VorStringVector> connectionAttrs,
                                 corvCDRMarshal::Owned<ACE_Message_Block> token) override;
    void reconnectionFailed(const ACE_CString& connectionId, corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;

    // The send of the request ended.
    void notify(tranzo::Call* call, int32_t error) override;

protected:
    ~ConnectLum() override;
    void releaseMessagingReference() override;
    void bindSender(tranzo::Proxy* proxy) override;

private:
    // The session manager URL and, with the user, the user name from the
    // answer's attributes (the caller holds the lock); false when the list
    // is too short to hold them.
    bool keepAttributes(const VorStringVector* attributes, bool withUser);

    std::string connectionId_;
    std::string applicationName_;
    InterfaceSmartPtr<IClientSecurityContext> securityContext_;
    ACE_Message_Block* appProfile_ = nullptr;
    ACE_Message_Block* token_ = nullptr;
    std::string sessionManagerUrl_;
    std::string userName_;
};

}  // namespace kelo

#endif
