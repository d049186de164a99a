#ifndef SERVERS_ORK_FRONTEND_CONNECTION_H
#define SERVERS_ORK_FRONTEND_CONNECTION_H

#include "servers/ork/contracts/IARM.h"
#include "profile/IApplicationProfile.h"
#include "servers/ork/contracts/ISSN.h"
#include "interfaces/client/IVorAPI2ORKConnection.h"
#include "interfaces/client/IVorORK2APIConnection.h"
#include "servers/ork/frontend/ChannelParts.h"
#include "base/Referable.h"

#include <ace/SString.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace frontend {

class Session;

// One client connection: the id the client chose, the guid under which its
// receiver is bound on the current channel, the application profile and the
// user its token named at connect. It outlives breaks of its channel; a
// reconnect moves it onto a new one (setComm). The connection table's entry
// is its main owner; its sessions and a running broken delay hold it too.
//
// It creates and attaches client sessions and keeps them in its session
// table by session id. When its channel breaks (and it was not closed) it
// waits the application's transientDisconnectionTimeout for a reconnect;
// then it reports every session's connection as broken to the resource
// manager and leaves the connection table.
//
// Locks: the connection table's, then this connection's, then its session
// table's, then a session's own. Nothing that reaches the resource manager
// or the connection table runs under the session table lock.
class Connection : public IVorAPI2ORKConnection::CallCompletionImp, public IVorORK2APIConnectionClient {
public:
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    // A new connection held by the returned reference only.
    static Ref<Connection> create(const ACE_CString& id, const ACE_CString& guid, Ref<IApplicationProfile> profile,
                                  const ACE_CString& user);

    using IVorAPI2ORKConnection::CallCompletionImp::destroy;

    const ACE_CString& getId() const { return id_; }
    ACE_CString getGuid();
    const ACE_CString& getUser() const { return user_; }
    Ref<IApplicationProfile> getProfile() const { return profile_; }

    // Moves the connection onto the channel: a running broken delay is
    // cancelled (-1 when its expiry is already under way), the old channel,
    // stub and proxy go, the receiver is bound under the guid (a new guid
    // when the channel already holds that name), the connection's own
    // sessions move onto the channel and those that hold no connection are
    // offered it, and the client gets no answers until its next init. 0, -1 without a channel or memory, or the bind's
    // failure (the connection then has the channel but no receiver).
    int32_t setComm(tranzo::Channel* channel);
    // Lets go of the stub, the proxy and the channel.
    void cleanComm();
    // The connection left the table: the channel goes, every session still
    // in its table is reported broken and lets go of the connection, so that
    // the sessions' references no longer keep it alive.
    void end();
    // The current channel with a reference for the caller, or null.
    tranzo::Channel* referenceChannel();
    // Tells the client and every session that no new work is taken in, or
    // taken in again.
    virtual void suspend();
    virtual void resume();
    virtual void dump();

    // Reports a new session to the client: 0, or a negative code with the
    // error as the thread's last error (the caller then drops the session).
    int32_t sessionCreated(const ACE_CString& contextId, const Ref<ISSN>& session, const ACE_CString& guid,
                           const AttributeList& attributes);
    // Answers the client's creation of a session that ended before it was
    // reported, with the error.
    void refuseCreation(const ACE_CString& contextId, const IVorErrorInfo* error);
    // Takes the session of that id out of the session table; with expected,
    // only when the entry is that session.
    void removeSession(uint32_t sessionId, const Session* expected = nullptr);
    // The ids of the sessions in the table.
    std::vector<uint32_t> sessionIds();
    // The session of that id in the table, or null.
    Ref<Session> getSession(uint32_t sessionId);
    // The broken delay ran out: the sessions are reported as broken and the
    // connection leaves the table.
    void brokenDelayExpired();

    void init(const ACE_CString& receiverName) override;
    void createSession(corvCDRMarshal::Owned<ACE_CString> contextID,
                       corvCDRMarshal::Owned<SessionRequest> session) override;
    void getSessions() override;
    void attachSession(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t sessionId,
                       AttributeList& attributes) override;
    void close() override;

    // Received calls.
    void complete(int32_t error, tranzo::Call* call) override;
    // The end of reception on a channel: when it is the current one, the
    // channel, stub and proxy go and the broken delay starts; the end of a
    // channel the connection already left changes nothing.
    void channelEnded(int32_t error, const tranzo::Channel* channel);
    // A sent call is done: after closeReturn the connection leaves the table.
    void notify(tranzo::Call* call, int32_t error) override;

protected:
    Connection(const ACE_CString& id, const ACE_CString& guid, Ref<IApplicationProfile> profile,
               const ACE_CString& user);
    ~Connection() override;

private:
    // Takes the stub, proxy and channel out of the connection.
    ChannelParts detach();
    void notifyClient(const char* what, int result);
    // Starts the broken delay, or ends the connection at once when no timer can be had.
    void startBrokenDelay();
    // Cancels a running broken delay: false when its expiry is already under way.
    bool cancelBrokenDelay();
    // Reports each session to the resource manager as connection broken.
    void reportSessionsBroken();
    // Leaves the connection table after letting go of the channel.
    void removeSelf();
    // createSession's steps: the error of the first that fails, or null.
    IVorErrorInfo* makeSession(const ACE_CString& contextId, SessionRequest& request, Ref<IARM>& arm,
                               Ref<Session>& session, Ref<ISSN>& ssn, bool& requestTaken);
    // Makes the token's user the session's owner.
    void setSubmissionUser(AttributeList& attributes);
    // attachSession's steps under the attach lock; ssn is set once the
    // session object was found.
    IVorErrorInfo* attachUnderLock(const Ref<IARM>& arm, const ACE_CString& contextId, uint32_t sessionId,
                                   const ACE_CString& user, Ref<ISSN>& ssn, Ref<Session>& chosen);
    // The connection's "<id>, <guid>" arguments of its errors.
    vor::ArgList idAndGuid();

    const ACE_CString id_;
    ACE_CString guid_;
    const Ref<IApplicationProfile> profile_;
    const ACE_CString user_;
    tranzo::Channel* channel_ = nullptr;
    tranzo::Proxy* proxy_ = nullptr;
    tranzo::Stub* stub_ = nullptr;
    // The broken delay's timer, -1 when none runs.
    long brokenDelay_ = -1;
    bool closed_ = false;
    // Set once the broken delay has ended the connection: a reconnect from
    // then on is refused, as it would be once the table has let go of it.
    bool expired_ = false;
    // Guards the guid, channel, proxy, stub, timer, closed and expired fields.
    std::recursive_mutex lock_;
    std::map<uint32_t, Ref<Session>> sessions_;
    std::recursive_mutex sessionsLock_;
};

}  // namespace frontend

#endif
