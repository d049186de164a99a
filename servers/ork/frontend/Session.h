#ifndef SERVERS_ORK_FRONTEND_SESSION_H
#define SERVERS_ORK_FRONTEND_SESSION_H

#include "servers/ork/contracts/ISSN.h"
#include "interfaces/client/IVorAPI2ORKSession.h"
#include "servers/ork/contracts/IVorCore2FrontEndSession.h"
#include "interfaces/client/IVorORK2APISession.h"
#include "servers/ork/frontend/ChannelParts.h"
#include "base/Referable.h"
#include "common/sync/RecursiveFutexMutex.h"

#include <ace/SString.h>

#include <cstdint>
#include <mutex>

namespace frontend {

class Connection;

// One client session as the front end serves it: the receiver of the
// client's session requests (bound under the session's guid on its
// connection's channel), which it forwards to the session object, and the
// session object's way back to the client (IVorCore2FrontEndSession), sent
// to the callback object the client named in init.
//
// A session belongs to at most one connection at a time; it is released
// from it once a closeReturn or terminate has been written to the client,
// or could not be sent. Releasing never ends the session in the system.
//
// Locks: m_lock guards the connection, channel, proxy, stub and the kept
// terminate. No table lock is ever taken while m_lock is held: the
// connection's session table is left only after m_lock is released.
class Session : public IVorAPI2ORKSession::CallCompletionImp,
                public IVorORK2APISessionClient,
                public IVorCore2FrontEndSession {
public:
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // A new session with no connection, held by the returned reference only;
    // awaitingCreation when its client waits for the session's creation.
    static Ref<Session> create(const ACE_CString& guid, const ACE_CString& contextId, bool awaitingCreation = false);

    using IVorAPI2ORKSession::CallCompletionImp::destroy;

    // The session object; sets the session id from it. Takes no lock.
    void setSsn(const Ref<ISSN>& session);
    Ref<ISSN> getSsn();
    uint32_t getId() const { return m_id; }
    ACE_CString getGuid();
    Ref<Connection> getConnection();

    // Binds the session to the connection and its channel: the receiver is
    // bound under the guid (a new guid when the channel already holds that
    // name). 0; -1 when the session still holds a connection, without a
    // channel, or without memory; otherwise the bind's failure (the session
    // then holds no connection).
    int32_t setComm(const Ref<Connection>& connection, tranzo::Channel* channel);
    // The session's own connection was reconnected on another channel: the
    // receiver moves there (its proxy comes with the client's next init).
    // 0; -1 when the session holds another connection or none, or without a
    // channel; otherwise the bind's failure.
    int32_t moveToChannel(const Connection* connection, tranzo::Channel* channel);
    // Lets go of the stub, the proxy and the channel; the connection stays.
    void cleanComm();
    // cleanComm, then leaves the connection and its session table; with
    // only, nothing happens unless the session holds that connection.
    void releaseFromConnection(const Connection* only = nullptr);
    void dump();

    // The client's requests.
    void init(const ACE_CString& receiverName) override;
    void submitTask(corvCDRMarshal::Owned<ACE_CString> contextID,
                    corvCDRMarshal::Owned<TaskSubmission> task) override;
    void askTaskResults(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t tasksNumber) override;
    void confirmTaskResults(corvCDRMarshal::Owned<TaskIdList> tasks) override;
    void signalEndOfInput() override;
    void getAttributes() override;
    void close(int32_t detachOnly) override;
    void update(corvCDRMarshal::Owned<ACE_CString> contextID, corvCDRMarshal::Owned<SessionUpdate> update) override;

    // Received calls, and the channel's end (the session then has no channel).
    void complete(int32_t error, tranzo::Call* call) override;
    // The end of reception on a channel: the current one's stub, proxy and
    // channel go; an earlier channel's end changes nothing.
    void channelEnded(int32_t error, const tranzo::Channel* channel);
    // A sent call is done: after a closeReturn or terminate written, the
    // session is released from its connection.
    void notify(tranzo::Call* call, int32_t error) override;

    // The session object's callbacks.
    int32_t sessionCreated(const Ref<ISSN>& session, const AttributeList& attributes) override;
    int32_t sessionSyncUpDone() override;
    int32_t taskPersisted(const ACE_CString& contextId, uint32_t taskId) override;
    int32_t returnTaskResult(const TaskOutput& output) override;
    int32_t returnTaskResult(const std::vector<TaskOutput*>& outputs) override;
    int32_t terminate(const ACE_CString& reason, const IVorErrorInfo* error) override;
    int32_t taskAccepted(const ACE_CString& contextId, uint32_t taskId) override;
    int32_t taskRefused(const ACE_CString& contextId, const IVorErrorInfo& error) override;
    int32_t sessionUpdateResult(const ACE_CString& contextId, const SessionUpdateResult& result) override;
    void suspend() override;
    void resume() override;

protected:
    Session(const ACE_CString& guid, const ACE_CString& contextId, bool awaitingCreation);
    ~Session() override;

private:
    // Takes the stub, proxy and channel out (under m_lock).
    ChannelParts detach();
    // The application of the connection the session was bound with.
    ACE_CString getAppName();
    // Takes the channel and binds the receiver on it (the caller holds no lock).
    int32_t bindTo(tranzo::Channel* channel);
    // Logs a send to the client that failed; the send's result is returned.
    int logSend(const char* operation, int sent);
    // The session's "<id>, <guid>" arguments of its errors.
    vor::ArgList idAndGuid();

    ACE_CString m_appName;
    Ref<Connection> m_connection;
    ACE_CString m_guid;
    const ACE_CString m_context;
    Ref<ISSN> m_ssn;
    uint32_t m_id;
    tranzo::Channel* m_channel;
    tranzo::Proxy* m_proxi;
    tranzo::Stub* m_stub;
    bool m_terminatePending;
    ACE_CString m_terminateReason;
    // Whether the client waits for the session's creation: an end is then
    // answered as a failed creation.
    bool m_awaitingCreation;
    // Taken for every result sent and acceptance written: in line while
    // nobody waits.
    tranzo::RecursiveFutexMutex m_lock;
};

}  // namespace frontend

#endif
