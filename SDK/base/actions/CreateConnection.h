#ifndef SDK_BASE_CREATECONNECTION_H
#define SDK_BASE_CREATECONNECTION_H

#include "SDK/base/actions/BaseAction.h"
#include "SDK/base/contracts/IClientSecurityContext.h"
#include "interfaces/client/IVorAPI2ORKConnectionManager.h"
#include "interfaces/client/IVorORK2APIConnectionManager.h"

#include <ace/Message_Block.h>

#include <string>

namespace kelo {

// The session-manager connect action: sends
// IVorAPI2ORKConnectionManager::connect (connection id, token, application,
// profile, this build's version) or, in its reconnect form, reconnect
// (connection id, a fresh token of the connection's security context: the
// manager checks it as it checks a connect's, and the token of the connect
// may have aged past its window), through a proxy of its own on the
// physical connection's channel. The answers carry the connection id, not
// the action's own (fresh) context: getContext gives that id, under which
// the manager files the action. Its wait is the API call time-out.
class CreateConnection : public BaseAction,
                         public IVorAPI2ORKConnectionManagerClient,
                         public IVorORK2APIConnectionManager::CallCompletionImp {
public:
    // The blocks are duplicated (the profile is asserted present, the token
    // may be null). 0x86004E3E "ClientConnectionManager Proxy" when the
    // physical connection has no channel.
    CreateConnection(const std::string& connectionId, IPhysicalConnection* physicalConnection,
                     const std::string& applicationName, ACE_Message_Block* appProfile, ACE_Message_Block* token);
    // The reconnect form: the token is asked of the security context (none
    // gives an empty token) each time the request is sent.
    CreateConnection(const std::string& connectionId, IPhysicalConnection* physicalConnection,
                     IClientSecurityContext* securityContext);

    void execute() override;
    const std::string& getContext() override { return connectionId_; }

    // False and empty until the session manager's answer; each under the
    // action's lock.
    void setIsConnected(bool connected);
    bool getIsConnected();
    void setInterfaceId(const std::string& interfaceId);
    std::string getInterfaceId();

    void connectionEstablished(corvCDRMarshal::Owned<ACE_CString> conID, const ACE_CString& connectionName) override;
    void connectionFailed(corvCDRMarshal::Owned<ACE_CString> conID,
                          corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;

    void notify(tranzo::Call* call, int32_t error) override;

protected:
    ~CreateConnection() override;
    void releaseMessagingReference() override;
    void bindSender(tranzo::Proxy* proxy) override;

private:
    void makeProxy(IPhysicalConnection* physicalConnection);

    const std::string connectionId_;
    const std::string applicationName_;
    const bool reconnect_;
    ACE_Message_Block* appProfile_ = nullptr;
    ACE_Message_Block* token_ = nullptr;
    InterfaceSmartPtr<IClientSecurityContext> securityContext_;
    bool isConnected_ = false;
    std::string interfaceId_;
};

}  // namespace kelo

#endif
