#ifndef SDK_BASE_BASECONNECTION_H
#define SDK_BASE_BASECONNECTION_H

#include "BaseObjectRoot.h"
#include "IPhysicalConnection.h"
#include "IReconnect.h"
#include "InterfaceSmartPtr.h"

#include <cstdint>
#include <string>

namespace kelo {

// The client's logical connection to one application (least form: what the
// connection manager binds and reconnects; the connection object's own
// issues add sessions, its proxy and stub, the InitConnection and
// GetSessions actions and the user's interfaces). Every accessor runs under
// the object lock (0x86004E37 "Unexpected Sync Error in object {0}").
class BaseConnection : public BaseObjectRoot, public IReconnectSync {
public:
    static constexpr const char* SOURCE_NAME = "KeloBaseConnection";

    BaseConnection();

    int32_t QueryInterface(const char* iid, void** out) override;

    // Keeps the names; 0x86004E88 before the API is initialised, 0x86004E3C
    // "ConnectionObject.Already Init" the second time.
    void initialize(const std::string& clusterUrl, const std::string& applicationName);

    std::string getClusterUrl();
    std::string getApplicationName();
    std::string getConnectionId();
    void setConnectionId(const std::string& id);
    std::string getOrkUrl();
    void setOrkUrl(const std::string& url);
    // The second connection attribute of the director's answer.
    std::string getConnectionAttribute();
    void setConnectionAttribute(const std::string& attribute);
    // The session manager's id of its object for this connection.
    std::string getInterfaceId();
    void setInterfaceId(const std::string& id);
    bool getIsConnected();
    void setIsConnected(bool connected);
    bool getBound();
    void setBound(bool bound);
    // The session manager's physical connection, asserted present; not
    // counted for the caller.
    IPhysicalConnection* getPhysicalConnection();

    // Binds the connection to the session manager's physical connection.
    void enable(IPhysicalConnection* connection, bool sendInit);
    // Ends the logical connection: not connected, not bound, no physical
    // connection.
    void close();
    bool getIsClosed();

    // Hands a reconnection of kind "CMG.CnxRTVPC" with the configured limit
    // and interval to the connection manager.
    void beginReconnect();
    // The connection manager's report of the outcome. A failed reconnection
    // back to the same session manager is followed by one through the
    // director (relocated limit and interval), registered with the same
    // host; when that fails too the connection is lost for good, and its
    // final failure is 0x86004E70 "Client disconnected from system".
    void reconnectSuccessful(IReconnectHost* host, IReconnectDescriptor* descriptor) override;
    void reconnectFailed(IReconnectHost* host, IReconnectDescriptor* descriptor) override;

    // What the reconnections reported so far.
    int32_t getReconnectSuccessCount();
    // The final failure, with a reference for the caller; null while none.
    void getFinalFailure(IException** out);

protected:
    ~BaseConnection() override;

private:
    std::string clusterUrl_;
    std::string applicationName_;
    std::string connectionId_;
    std::string orkUrl_;
    std::string connectionAttribute_;
    std::string interfaceId_;
    bool isConnected_ = false;
    bool bound_ = false;
    bool closed_ = false;
    InterfaceSmartPtr<IPhysicalConnection> physicalConnection_;
    int32_t reconnectSuccessCount_ = 0;
    InterfaceSmartPtr<IException> finalFailure_;
};

}  // namespace kelo

#endif
