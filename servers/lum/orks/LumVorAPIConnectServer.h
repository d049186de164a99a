#ifndef SERVERS_LUM_LUMVORAPICONNECTSERVER_H
#define SERVERS_LUM_LUMVORAPICONNECTSERVER_H

#include "IVorAPIConnectServer.h"

class OrkManager;

// Serves connect and reconnect on one client channel. Each request goes to
// the registry (OrkManager::sdkConnect: authentication, role check, the
// application's handle); a refusal is answered at once with exactly one
// connectionFailed or reconnectionFailed, while an accepted request is
// answered later by the context the handle keeps. A request that arrived
// without its credential (also one cut before it) is refused with
// 0xC80061D1. The server ends with its channel; contexts of the channel
// may outlive it.
class VorAPIConnectServer : public IVorAPIConnectServer {
public:
    // Takes over the creator's reference on the stub; the registry is not owned.
    VorAPIConnectServer(tranzo::Stub* stub, OrkManager* manager);

    void connect(const ACE_CString& contextId, const ACE_CString& appName,
                 corvCDRMarshal::Owned<ACE_Message_Block> userCredentials) override;
    void reconnect(const ACE_CString& connectionId, const ACE_CString& appName,
                   corvCDRMarshal::Owned<ACE_Message_Block> userCredentials) override;
    // Received calls are dispatched; the channel's end destroys the server.
    void complete(int32_t error, tranzo::Call* call) override;

protected:
    ~VorAPIConnectServer() override = default;

private:
    // Hands the request to the registry: 0, or the refusal's code with its
    // error as the thread's last error.
    int32_t handOn(ACE_CString& connectionId, const ACE_CString& contextId, const ACE_CString& appName,
                   corvCDRMarshal::Owned<ACE_Message_Block>& userCredentials, bool reconnect);

    OrkManager* const manager_;
};

#endif
