#ifndef SDK_BASE_PHYSICALCONNECTION_H
#define SDK_BASE_PHYSICALCONNECTION_H

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/connections/IConnectionRouter.h"
#include "SDK/base/contracts/IApiManagers.h"
#include "SDK/base/contracts/IPhysicalConnection.h"
#include "SDK/base/contracts/IReconnect.h"
#include "interfaces/client/IVorAPIConnectResp.h"
#include "interfaces/client/IVorORK2APIConnectionManager.h"
#include "SDK/base/core/InterfaceSmartPtr.h"
#include "messaging/calls/Proxy.h"
#include "SDK/base/core/WaitHandle.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace tranzo {
class ChannelConnector;
class Stub;
}  // namespace tranzo

namespace kelo {

class ConnectionManager;

// The client's transport connection to one peer: the director (kind 1) or a
// session manager (kind 2). It connects a channel through the router's
// connector, installs on it the stub that receives the peer's answers
// (IVorAPIConnectResp or IVorORK2APIConnectionManager) and hands every
// answer, and the loss of the channel, to the connection manager that made
// it. A connect failure is kept and thrown by waitForConnect until the next
// beginConnect.
//
// Two counts keep it alive: the API count (connection manager, logical
// connections, actions) and the messaging count (the messaging layer, which
// holds it as the connector's completion handler and as the stub's
// receiving side). When the API count ends, the stub, connector and channel
// are let go and the object is deleted once the messaging layer has let go
// as well.
class PhysicalConnection : public BaseObjectRoot, public IPhysicalConnection, public IReconnectHost {
public:
    enum PeerKind : int32_t { PEER_DIRECTOR = 1, PEER_SESSION_MANAGER = 2 };

    // Takes a connector from the router (asserted present). Another kind
    // is refused with 0x86004E36 "PhysicalConnection::initStub.unknown
    // entity". The manager (may be null) hears of answers and the loss;
    // the API's managers (not owned) give the call time-out.
    PhysicalConnection(const std::string& address, int32_t kind, IConnectionRouter* router, ConnectionManager* manager,
                       IApiManagers& managers);

    int32_t QueryInterface(const char* iid, void** out) override;

    // Starts connecting on a new channel (connect time-out 180 s). A
    // connector that refuses at once gives a failed connect at once.
    // 0x86004E36 after cancelConnect.
    void beginConnect() override;
    // Waits at most the smaller of 30 s and the API call time-out.
    void waitForConnect() override;
    std::string getPeerName() override;
    std::string getAddress() override;
    tranzo::Channel* getChannel() override;
    bool isValid() override;
    void cancelConnect(const std::string& reason) override;

    // Nothing: a physical connection does not run reconnections.
    void registerForReconnect(IReconnectDescriptor* descriptor) override;

    int32_t getKind() const { return kind_; }
    // The sending side on which the messaging layer holds the connection:
    // its reference and release count the messaging count.
    tranzo::Proxy* getProxy() { return &proxy_; }

protected:
    ~PhysicalConnection() override;
    void destroy() override;

private:
    // The sending side: the connector's completion handler.
    class ProxyPart : public tranzo::Proxy {
    public:
        ProxyPart(PhysicalConnection& owner, const char* name);
        ~ProxyPart() override = default;
        void connect_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override;
        tranzo::Proxy* reference() override;
        int release() override;
        // The proxy's own binding of a connected channel.
        void bindChannel(int32_t code, const char* peerName, tranzo::Channel* channel);

    private:
        PhysicalConnection& owner_;
    };

    // The receiving side of the director's answers.
    class DirectorAnswers : public IVorAPIConnectResp::CallCompletionImp {
    public:
        explicit DirectorAnswers(PhysicalConnection& owner) : owner_(owner) {}
        ~DirectorAnswers() override = default;
        void complete(int32_t error, tranzo::Call* call) override;
        tranzo::CallCompletion* reference() override;
        int release() override;
        void connectionEstablished(const ACE_CString& contextId, const ACE_CString& connectionId,
                                   corvCDRMarshal::Owned<VorStringVector> connectionAttrs,
                                   corvCDRMarshal::Owned<ACE_Message_Block> token,
                                   corvCDRMarshal::Owned<ACE_Message_Block> appProfile) override;
        void connectionFailed(const ACE_CString& contextId, corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;
        void reconnectionEstablished(const ACE_CString& connectionId,
                                     corvCDRMarshal::Owned<VorStringVector> connectionAttrs,
                                     corvCDRMarshal::Owned<ACE_Message_Block> token) override;
        void reconnectionFailed(const ACE_CString& connectionId,
                                corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;

    private:
        PhysicalConnection& owner_;
    };

    // The receiving side of a session manager's answers.
    class ManagerAnswers : public IVorORK2APIConnectionManager::CallCompletionImp {
    public:
        explicit ManagerAnswers(PhysicalConnection& owner) : owner_(owner) {}
        ~ManagerAnswers() override = default;
        void complete(int32_t error, tranzo::Call* call) override;
        tranzo::CallCompletion* reference() override;
        int release() override;
        void connectionEstablished(corvCDRMarshal::Owned<ACE_CString> conID, const ACE_CString& connectionName) override;
        void connectionFailed(corvCDRMarshal::Owned<ACE_CString> conID,
                              corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;

    private:
        PhysicalConnection& owner_;
    };

    // The transport objects taken out of the connection under its lock and
    // let go of after the lock is given back, so that no messaging-layer
    // lock is ever waited for while the object lock is held.
    struct Detached {
        tranzo::Stub* stub = nullptr;
        tranzo::Channel* channel = nullptr;
        tranzo::ChannelConnector* connector = nullptr;
    };

    void addMessagingReference();
    int dropMessagingReference();
    void connectDone(int32_t code, const char* peerName, tranzo::Channel* channel);
    void channelLost();
    // Whether an answer may go on: it arrived whole and a manager hears it.
    ConnectionManager* answerTarget(int32_t state, const char* method);
    // Under the object lock: takes the stub and the channel (and the
    // connector) out of the connection.
    void detach(Detached& out, bool withConnector);
    // Without the object lock: the old channel's pending connect is
    // abandoned on the connector given, then everything is let go of.
    static void dispose(Detached& detached, tranzo::ChannelConnector* pendingOn);
    // A stub for the channel with this peer kind's receiving side bound.
    tranzo::Stub* makeStub(tranzo::Channel* channel);

    const std::string address_;
    const int32_t kind_;
    InterfaceSmartPtr<IConnectionRouter> router_;
    InterfaceSmartPtr<ConnectionManager> manager_;
    IApiManagers& managers_;
    tranzo::ChannelConnector* connector_ = nullptr;
    tranzo::Channel* channel_ = nullptr;
    tranzo::Stub* stub_ = nullptr;
    std::string peerName_;
    bool valid_ = false;
    InterfaceSmartPtr<IException> connectError_;
    InterfaceSmartPtr<IWaitHandle> connectSignal_;
    std::atomic<int32_t> messagingCount_;
    ProxyPart proxy_;
    DirectorAnswers directorAnswers_;
    ManagerAnswers managerAnswers_;
};

}  // namespace kelo

#endif
