#include "servers/ork/frontend/Connection.h"

#include "messaging/core/Channel.h"
#include "servers/ork/frontend/ChannelReceiver.h"
#include "servers/ork/frontend/ConnectionMngr.h"
#include "servers/ork/frontend/ConnectionTable.h"
#include "common/logging/ErrorLog.h"
#include "servers/ork/contracts/OrkErrors.h"
#include "servers/ork/frontend/FrontEndSupport.h"
#include "servers/ork/frontend/OrkFrontEnd.h"
#include "common/sync/PeriodicManager.h"
#include "messaging/calls/Proxy.h"
#include "interfaces/client/ReceiverNames.h"
#include "servers/ork/frontend/Session.h"
#include "messaging/calls/Stub.h"
#include "base/TextUtil.h"
#include "common/sync/ThreadInfo.h"
#include "base/VorLog.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cerrno>
#include <memory>
#include <new>

namespace frontend {

namespace {

VOR_LOGGER_REF(connectionLogger, "ork.frontend.Connection")

typedef std::lock_guard<std::recursive_mutex> Guard;
typedef std::unique_ptr<IVorErrorInfo> Error;

// The broken delay of a profile that names none (the profile's own default).
const uint32_t DEFAULT_BROKEN_DELAY = 10;

const char* const NO_RESOURCES = "Error - insufficient system resources.";
const char* const SESSION_NOT_MADE_NAME = "Error - can not create a new Session object.";
const char* const SESSION_NOT_BOUND_NAME = "Error - can not bind Session object.";

// The timer's hold on its connection: it ends with the registration.
class BrokenDelay : public ThreadInfoImplBase {
public:
    explicit BrokenDelay(Connection* connection) : connection_(connection) {}
    void run() override { connection_->brokenDelayExpired(); }

private:
    Ref<Connection> connection_;
};

void logLookupFailure(const char* operation, int32_t result) {
    delete vor::takeLastError();
    LOG4CXX_DEBUG(connectionLogger(), operation << " : no resource manager, hr: <" << result << "> sev: <"
                                      << (result < 0 ? 1 : 0) << "> code: <" << vor::messageId(result) << ">");
}

}  // namespace

Ref<Connection> Connection::create(const ACE_CString& id, const ACE_CString& guid, Ref<IApplicationProfile> profile,
                                   const ACE_CString& user) {
    Ref<Connection> connection(new Connection(id, guid, profile, user));
    connection->destroy();  // the constructor's reference: the holder above stays
    return connection;
}

Connection::Connection(const ACE_CString& id, const ACE_CString& guid, Ref<IApplicationProfile> profile,
                       const ACE_CString& user)
    : IVorORK2APIConnectionClient(nullptr), id_(id), guid_(guid), profile_(profile), user_(user) {}

Connection::~Connection() { end(); }

// Sessions still in the table lose their client with the connection.
void Connection::end() {
    cleanComm();
    std::map<uint32_t, Ref<Session>> left;
    {
        Guard guard(sessionsLock_);
        left.swap(sessions_);
    }
    if (left.empty()) return;
    Ref<IARM> arm;
    const int32_t found = findApplicationArm(profile_ ? profile_->getApplicationName() : ACE_CString(), arm);
    if (found < 0) logLookupFailure("Connection::end()", found);
    for (const auto& entry : left) {
        if (arm) arm->connectionBroken(entry.first);
        entry.second->releaseFromConnection(this);
    }
}

ACE_CString Connection::getGuid() {
    Guard guard(lock_);
    return guid_;
}

vor::ArgList Connection::idAndGuid() { return {id_, getGuid()}; }

// Channels call in with their own locks held, so the connection's lock
// guards only its fields: stubs, proxies and channels are bound and let go
// outside it.
int32_t Connection::setComm(tranzo::Channel* channel) {
    if (!cancelBrokenDelay()) return -1;
    cleanComm();
    if (channel == nullptr) return -1;
    const int32_t result = moveChannelReceiver<IVorAPI2ORKConnection>(channel, this, lock_, guid_, channel_, stub_,
                                                                      [this] { return detach(); });
    if (result != 0) return result;
    bool expired;
    {
        Guard guard(lock_);
        expired = expired_;
    }
    if (expired) {
        // The broken delay ended the connection while the channel was bound:
        // the channel goes with it instead of being answered.
        cleanComm();
        return -1;
    }
    // The connection's own sessions move with it (a session left on the old
    // channel could never be reached again); sessions that hold no
    // connection take the channel as well, and those of another connection
    // keep what they had. They move outside the table lock: a session lets
    // go of its old channel's stub under that channel's lock, and a call on
    // that channel may be the one that reaches this table.
    std::vector<Ref<Session>> moving;
    {
        Guard sessions(sessionsLock_);
        for (auto& entry : sessions_) moving.push_back(entry.second);
    }
    for (const Ref<Session>& session : moving)
        if (session->moveToChannel(this, channel) != 0) session->setComm(Ref<Connection>(this), channel);
    return 0;
}

ChannelParts Connection::detach() {
    Guard guard(lock_);
    return ChannelParts::take(stub_, proxy_, channel_);
}

void Connection::cleanComm() {
    setProxy(nullptr);
    detach().release();
}

tranzo::Channel* Connection::referenceChannel() {
    Guard guard(lock_);
    return channel_ ? channel_->reference() : nullptr;
}

void Connection::notifyClient(const char* what, int result) {
    if (result == 0) return;
    LOG4CXX_DEBUG(connectionLogger(), "Connection::" << what << "() : failed to send to the client, errno=" << errno
                                           << ", ConnectionId=" << id_.c_str() << ", GUID=" << getGuid().c_str()
                                           << " .");
}

void Connection::suspend() {
    Guard sessions(sessionsLock_);
    notifyClient("suspend", IVorORK2APIConnectionClient::suspend());
    for (auto& entry : sessions_) entry.second->suspend();
}

void Connection::resume() {
    Guard sessions(sessionsLock_);
    notifyClient("resume", IVorORK2APIConnectionClient::resume());
    for (auto& entry : sessions_) entry.second->resume();
}

void Connection::dump() {
    LOG4CXX_INFO(connectionLogger(), "Connection::dump(): ConnectionId=" << id_.c_str() << " GUID=" << getGuid().c_str() << " .");
    Guard sessions(sessionsLock_);
    for (auto& entry : sessions_) entry.second->dump();
}

void Connection::init(const ACE_CString& receiverName) {
    VOR_LOG_ALL(connectionLogger(), "Enter Connection::init() : ConnectionId='" << id_.c_str() << "', receiver='"
                                                                      << receiverName.c_str() << "'.");
    tranzo::Proxy* replaced = nullptr;
    tranzo::Channel* channel = nullptr;
    {
        Guard guard(lock_);
        setProxy(nullptr);
        replaced = proxy_;
        proxy_ = nullptr;
        channel = channel_ ? channel_->reference() : nullptr;
    }
    if (replaced) replaced->destroy();
    // A break raced the call: no proxy is made without a channel.
    if (channel == nullptr) return;
    tranzo::Proxy* proxy = new (std::nothrow) IVorORK2APIConnectionProxy(receiverName.c_str(), channel);
    channel->release();
    if (proxy == nullptr) {
        errno = ENOMEM;
        return;
    }
    {
        Guard guard(lock_);
        replaced = proxy_;
        proxy_ = proxy;
        setProxy(proxy);
    }
    if (replaced) replaced->destroy();
    notifyClient("init", initFinished());
}

void Connection::setSubmissionUser(AttributeList& attributes) {
    if (user_.length() == 0) return;
    bool named = false;
    for (size_t i = 0; i < attributes.names.size() && i < attributes.values.size(); ++i) {
        if (attributes.names[i] != attributeNames::submissionUser) continue;
        if (attributes.values[i] != user_)
            LOG4CXX_WARN(connectionLogger(), "Connection::createSession() : ConnectionId=" << id_.c_str() << " named the user '"
                                                                               << attributes.values[i].c_str()
                                                                               << "' but authenticated as '"
                                                                               << user_.c_str()
                                                                               << "'; the authenticated user owns "
                                                                                  "the session.");
        attributes.values[i] = user_;
        named = true;
    }
    if (!named) {
        attributes.names.push_back(attributeNames::submissionUser);
        attributes.values.push_back(user_);
    }
}

IVorErrorInfo* Connection::makeSession(const ACE_CString& contextId, SessionRequest& request, Ref<IARM>& arm,
                                       Ref<Session>& session, Ref<ISSN>& ssn, bool& requestTaken) {
    if (findApplicationArm(profile_, arm) < 0)
        return loggedError(connectionLogger(), takeErrorOr(SESSION_NOT_MADE, SESSION_NOT_MADE_NAME, VOR_LOCATION, idAndGuid()));
    // The session's owner is the user the token named, not what the client says.
    setSubmissionUser(request.attributes);
    session = Session::create(OrkFrontEnd::newGuid(), contextId, true);
    tranzo::Channel* channel = referenceChannel();
    const int32_t bound = session ? session->setComm(Ref<Connection>(this), channel) : -1;
    if (channel) channel->release();
    if (bound != 0)
        return loggedError(connectionLogger(), newError(SESSION_NOT_MADE, SESSION_NOT_MADE_NAME, VOR_LOCATION, idAndGuid()));
    if (arm->createSession(&request, Ref<IVorCore2FrontEndSession>(session.get()), ssn) < 0) {
        ssn = nullptr;
        return loggedError(connectionLogger(), takeErrorOr(SESSION_NOT_MADE, SESSION_NOT_MADE_NAME, VOR_LOCATION, idAndGuid()));
    }
    requestTaken = true;
    const uint32_t id = ssn->getId();
    // A session released meanwhile (terminated as soon as it was announced) is not entered.
    if (session->getConnection().get() != this) return nullptr;
    bool entered;
    {
        Guard sessions(sessionsLock_);
        entered = sessions_.emplace(id, session).second;
    }
    if (entered) return nullptr;
    if (arm->closeSession(id) < 0) delete vor::takeLastError();
    ssn = nullptr;
    return loggedError(connectionLogger(), newError(SESSION_NOT_BOUND, SESSION_NOT_BOUND_NAME, VOR_LOCATION, {id_, toString(id)}));
}

void Connection::createSession(corvCDRMarshal::Owned<ACE_CString> contextID,
                               corvCDRMarshal::Owned<SessionRequest> request) {
    VOR_LOG_ALL(connectionLogger(), "Enter Connection::createSession() : ConnectionId='"
                              << id_.c_str() << "', contextID='" << (contextID ? contextID->c_str() : "") << "'.");
    Ref<Connection> self(this);
    Error error;
    Ref<IARM> arm;
    Ref<Session> session;
    Ref<ISSN> ssn;
    bool requestTaken = false;
    if (getState() != 0 || !contextID || !request)
        error.reset(loggedError(connectionLogger(), newError(CONNECTION_REQUEST_MISSING, NO_RESOURCES, VOR_LOCATION, idAndGuid())));
    else if (frontEndHalted())
        error.reset(newError(CREATE_HALTED, NO_RESOURCES, VOR_LOCATION, idAndGuid()));
    else
        error.reset(makeSession(*contextID, *request, arm, session, ssn, requestTaken));
    // The resource manager deleted the request.
    if (requestTaken) request.release();
    // Success is answered by the session object's sessionCreated.
    if (!error) return;
    const int sent = contextID ? createSessionFailed(contextID.get(), error.get()) : -1;
    notifyClient("createSession", sent);
    // Nobody can use a session object the client never heard of.
    if (sent != 0 && ssn && arm->closeSession(ssn->getId()) < 0) delete vor::takeLastError();
    if (session) session->releaseFromConnection();
}

int32_t Connection::sessionCreated(const ACE_CString& contextId, const Ref<ISSN>& session, const ACE_CString& guid,
                                   const AttributeList& attributes) {
    const int sent = IVorORK2APIConnectionClient::sessionCreated(&contextId, session ? session->getId() : 0, guid,
                                                                 attributes);
    if (sent == 0) return 0;
    notifyClient("sessionCreated", sent);
    Ref<IARM> arm;
    const int32_t found = findApplicationArm(profile_ ? profile_->getApplicationName() : ACE_CString(), arm);
    if (found < 0) return found;
    return setError(SESSION_ANSWER_NOT_SENT, VOR_LOCATION, {id_, toString(sent)});
}

void Connection::refuseCreation(const ACE_CString& contextId, const IVorErrorInfo* error) {
    notifyClient("createSession", createSessionFailed(&contextId, error));
}

void Connection::getSessions() {
    SessionArray sessions;
    {
        Guard guard(sessionsLock_);
        for (auto& entry : sessions_) {
            sessions.ids.push_back(entry.first);
            sessions.texts.push_back(entry.second->getGuid());
        }
    }
    notifyClient("getSessions", getSessionsResult(&sessions));
}

void Connection::removeSession(uint32_t sessionId, const Session* expected) {
    Ref<Session> removed;  // let go outside the table lock
    Guard guard(sessionsLock_);
    auto found = sessions_.find(sessionId);
    if (found == sessions_.end() || (expected && found->second.get() != expected)) return;
    removed = found->second;
    sessions_.erase(found);
}

std::vector<uint32_t> Connection::sessionIds() {
    std::vector<uint32_t> ids;
    Guard guard(sessionsLock_);
    for (auto& entry : sessions_) ids.push_back(entry.first);
    return ids;
}

Ref<Session> Connection::getSession(uint32_t sessionId) {
    Guard guard(sessionsLock_);
    auto found = sessions_.find(sessionId);
    return found == sessions_.end() ? Ref<Session>() : found->second;
}

void Connection::close() {
    VOR_LOG_ALL(connectionLogger(), "Enter Connection::close() : ConnectionId='" << id_.c_str() << "'.");
    Ref<Connection> self(this);
    {
        Guard guard(lock_);
        closed_ = true;
    }
    const int sent = closeReturn();
    if (sent == 0) return;  // removed once written (notify)
    notifyClient("close", sent);
    removeSelf();
}

void Connection::notify(tranzo::Call* call, int32_t error) {
    Ref<Connection> self(this);
    const bool closing = dynamic_cast<IVorORK2APIConnection::closeReturn_Call*>(call) != nullptr;
    delete call;
    if (!closing) return;
    // Closed is closed: a closeReturn that failed on the way ends the
    // connection as well, rather than leaving it for a reconnect.
    if (error != 0)
        LOG4CXX_DEBUG(connectionLogger(), "Connection::submit_CB() : closeReturn failed with " << error << ", ConnectionId="
                                                                                    << id_.c_str() << " .");
    removeSelf();
}

void Connection::complete(int32_t error, tranzo::Call* call) {
    Ref<Connection> self(this);
    IVorAPI2ORKConnection::CallCompletionImp::complete(error, call);
}

void Connection::channelEnded(int32_t error, const tranzo::Channel* channel) {
    Ref<Connection> self(this);
    ChannelParts parts;
    {
        Guard guard(lock_);
        // A reconnect moved the connection on before the old channel's end
        // arrived: the new channel stays.
        if (channel == nullptr || channel != channel_) {
            LOG4CXX_DEBUG(connectionLogger(), "Connection::channelEnded() : GUID=" << guid_.c_str()
                                                                      << " : an earlier channel ended, error=" << error
                                                                      << " .");
            return;
        }
        setProxy(nullptr);
        parts = ChannelParts::take(stub_, proxy_, channel_);
    }
    LOG4CXX_DEBUG(connectionLogger(), "Connection::channelEnded() : GUID=" << getGuid().c_str() << " : the channel broke, error="
                                                              << error << " .");
    parts.release();
    startBrokenDelay();
}

void Connection::startBrokenDelay() {
    {
        Guard guard(lock_);
        if (closed_ || brokenDelay_ != -1) return;
    }
    const uint32_t seconds = profile_ ? profile_->getTransientDisconnectionTimeout() : DEFAULT_BROKEN_DELAY;
    Ref<ThreadInfoImplBase> expiry(new (std::nothrow) BrokenDelay(this));
    // Registered outside the lock: the timer service waits for a running
    // expiry, which takes the lock.
    const long timer = expiry ? PeriodicManagerSingleton::instance()->registerMethod(
                                    expiry, ACE_Time_Value::zero, ACE_Time_Value(static_cast<time_t>(seconds)))
                              : -1;
    if (timer >= 0) {
        Guard guard(lock_);
        brokenDelay_ = timer;
        return;
    }
    LOG4CXX_DEBUG(connectionLogger(), "Connection::retrieve_CB() : Can not register timer with PeriodicMngr, errno=" << errno
                                                                                                           << " .");
    brokenDelayExpired();
}

bool Connection::cancelBrokenDelay() {
    long timer;
    {
        Guard guard(lock_);
        timer = brokenDelay_;
        brokenDelay_ = -1;
    }
    // Cancelled outside the lock, for the same reason as above.
    return timer == -1 || PeriodicManagerSingleton::instance()->unregisterMethod(timer) == 1;
}

void Connection::brokenDelayExpired() {
    Ref<Connection> self(this);
    {
        Guard guard(lock_);
        brokenDelay_ = -1;
        // A reconnect that came while the delay was being set up holds a
        // channel again: the connection stays.
        if (channel_ != nullptr) return;
        expired_ = true;
    }
    reportSessionsBroken();
    removeSelf();
}

void Connection::reportSessionsBroken() {
    Ref<IARM> arm;
    const int32_t found = findApplicationArm(profile_ ? profile_->getApplicationName() : ACE_CString(), arm);
    if (found < 0) {
        logLookupFailure("Connection::brokenDelayExpired()", found);
        return;
    }
    // From a snapshot: the resource manager may remove sessions from the table.
    for (uint32_t id : sessionIds()) arm->connectionBroken(id);
}

void Connection::removeSelf() {
    cleanComm();
    // A connection that left the table already leaves a newer one of its id alone.
    if (ConnectionTable::instance()->find(id_).get() == this) ConnectionMngr::removeConnection(id_);
}

}  // namespace frontend
