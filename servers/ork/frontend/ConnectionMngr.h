#ifndef SERVERS_ORK_FRONTEND_CONNECTIONMNGR_H
#define SERVERS_ORK_FRONTEND_CONNECTIONMNGR_H

#include "profile/IApplicationProfile.h"
#include "interfaces/client/IVorAPI2ORKConnectionManager.h"
#include "interfaces/client/IVorORK2APIConnectionManager.h"

#include <ace/SString.h>

namespace tranzo {
class Channel;
class Proxy;
class Stub;
}  // namespace tranzo

class IVorErrorInfo;

namespace frontend {

class Connection;

// Serves connect and reconnect on one client channel and answers them with
// connectionEstablished (the connection's guid) or connectionFailed. A
// connect checks the arguments, the token, the version (4.0), whether the
// front end is halted, the application and its profile, and the id, then
// enters a new connection in the connection table; a reconnect moves the
// connection of that id, when the token names the same user, onto this
// channel. The manager owns itself until its channel reports an error.
class ConnectionMngr : public IVorAPI2ORKConnectionManager::CallCompletionImp,
                       public IVorORK2APIConnectionManagerClient {
public:
    // Binds the manager's receiver on the channel (a reference is taken).
    explicit ConnectionMngr(tranzo::Channel* channel);

    void connect(corvCDRMarshal::Owned<ACE_CString> conID, corvCDRMarshal::Owned<ACE_Message_Block> token,
                 corvCDRMarshal::Owned<ACE_CString> appName, corvCDRMarshal::Owned<ACE_Message_Block> appProfile,
                 corvCDRMarshal::Owned<VorVersion> ver) override;
    void reconnect(corvCDRMarshal::Owned<ACE_CString> conID, corvCDRMarshal::Owned<ACE_Message_Block> token) override;
    // Received calls, and the channel's end, which destroys the manager (not
    // its connections).
    void complete(int32_t error, tranzo::Call* call) override;
    // Unbinds the receiver and gives up the manager's own reference.
    int destroy() override;

    // Takes the connection out of the table, which ends it unless something
    // else still holds it.
    static void removeConnection(const ACE_CString& id);

protected:
    ~ConnectionMngr() override;

private:
    // The error of each connect step, or null to go on.
    IVorErrorInfo* openConnection(const ACE_CString& id, const ACE_Message_Block* token, const ACE_CString& appName,
                                  const ACE_Message_Block* appProfile, const VorVersion& ver,
                                  Ref<Connection>& connection);
    IVorErrorInfo* checkToken(const ACE_Message_Block* token, ACE_CString& user);
    IVorErrorInfo* findProfile(const ACE_CString& conID, const ACE_CString& appName,
                               const ACE_Message_Block* appProfile, Ref<IApplicationProfile>& profile);

    tranzo::Channel* channel_;
    tranzo::Proxy* proxy_;
    tranzo::Stub* stub_;
};

}  // namespace frontend

#endif
