#ifndef SERVERS_ORK_FRONTEND_CONNECTION_H
#define SERVERS_ORK_FRONTEND_CONNECTION_H

#include "IApplicationProfile.h"
#include "IVorAPI2ORKConnection.h"
#include "IVorORK2APIConnection.h"
#include "Referable.h"

#include <ace/SString.h>

#include <cstdint>
#include <mutex>

namespace tranzo {
class Channel;
class Proxy;
class Stub;
}  // namespace tranzo

namespace frontend {

// One client connection: the id the client chose, the guid under which its
// receiver is bound on the current channel, the application profile and the
// user its token named at connect. It outlives breaks of its channel; a
// reconnect moves it onto a new one (setComm). The connection table's entry
// is its main owner.
//
// Serving the connection's own requests (init, sessions, close) comes with
// the client connection itself; here they are received and left unanswered.
class Connection : public IVorAPI2ORKConnection::CallCompletionImp, public IVorORK2APIConnectionClient {
public:
    // A new connection held by the returned reference only.
    static Ref<Connection> create(const ACE_CString& id, const ACE_CString& guid, Ref<IApplicationProfile> profile,
                                  const ACE_CString& user);

    using IVorAPI2ORKConnection::CallCompletionImp::destroy;

    const ACE_CString& getId() const { return id_; }
    ACE_CString getGuid();
    const ACE_CString& getUser() const { return user_; }
    Ref<IApplicationProfile> getProfile() const { return profile_; }

    // Moves the connection onto the channel: the old channel, stub and proxy
    // go, the receiver is bound under the guid (a new guid when the channel
    // already holds that name), and the client gets no answers until its
    // next init. 0, -1 without a channel or memory, or the bind's failure
    // (the connection then has the channel but no receiver).
    int32_t setComm(tranzo::Channel* channel);
    // Lets go of the stub, the proxy and the channel.
    void cleanComm();
    // Tells the client that no new work is taken in, or taken in again.
    virtual void suspend();
    virtual void resume();
    virtual void dump();

    void init(const ACE_CString& receiverName) override;
    void createSession(corvCDRMarshal::Owned<ACE_CString> contextID,
                       corvCDRMarshal::Owned<SessionRequest> session) override;
    void getSessions() override;
    void attachSession(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t sessionId,
                       AttributeList& attributes) override;
    void close() override;

protected:
    Connection(const ACE_CString& id, const ACE_CString& guid, Ref<IApplicationProfile> profile,
               const ACE_CString& user);
    ~Connection() override;

private:
    struct Parts {
        tranzo::Stub* stub;
        tranzo::Proxy* proxy;
        tranzo::Channel* channel;
    };
    // Takes the stub, proxy and channel out of the connection.
    Parts detach();
    static void release(const Parts& parts);
    void notifyClient(const char* what, int result);

    const ACE_CString id_;
    ACE_CString guid_;
    const Ref<IApplicationProfile> profile_;
    const ACE_CString user_;
    tranzo::Channel* channel_ = nullptr;
    tranzo::Proxy* proxy_ = nullptr;
    tranzo::Stub* stub_ = nullptr;
    // Guards the guid, channel, proxy and stub fields.
    std::recursive_mutex lock_;
};

}  // namespace frontend

#endif
