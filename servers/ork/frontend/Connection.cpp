#include "Connection.h"

#include "Channel.h"
#include "Proxy.h"
#include "ReceiverNames.h"
#include "Stub.h"

#include <log4cxx/logger.h>

#include <cerrno>

namespace frontend {

namespace {

log4cxx::LoggerPtr logger() {
    static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("ork.frontend.Connection");
    return instance;
}

typedef std::lock_guard<std::recursive_mutex> Guard;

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

Connection::~Connection() { cleanComm(); }

ACE_CString Connection::getGuid() {
    Guard guard(lock_);
    return guid_;
}

// Channels call in with their own locks held, so the connection's lock
// guards only its fields: stubs, proxies and channels are bound and let go
// outside it.
int32_t Connection::setComm(tranzo::Channel* channel) {
    cleanComm();
    if (channel == nullptr) return -1;
    ACE_CString name = getGuid();
    tranzo::Stub* stub = nullptr;
    const int32_t result = corvCDRMarshal::bindReceiver<IVorAPI2ORKConnection>(channel, this, name, stub);
    Parts displaced;
    {
        Guard guard(lock_);
        // A switch that ran at the same time loses what it stored.
        displaced = detach();
        channel_ = channel->reference();
        guid_ = name;
        stub_ = stub;
    }
    release(displaced);
    return result;
}

Connection::Parts Connection::detach() {
    Guard guard(lock_);
    Parts parts{stub_, proxy_, channel_};
    stub_ = nullptr;
    proxy_ = nullptr;
    channel_ = nullptr;
    return parts;
}

void Connection::release(const Parts& parts) {
    if (parts.stub) parts.stub->destroy();
    if (parts.proxy) parts.proxy->destroy();
    if (parts.channel) parts.channel->release();
}

void Connection::cleanComm() {
    setProxy(nullptr);
    release(detach());
}

void Connection::notifyClient(const char* what, int result) {
    if (result == 0) return;
    LOG4CXX_DEBUG(logger(), "Connection::" << what << "() : failed to send to the client, errno=" << errno
                                           << ", ConnectionId=" << id_.c_str() << ", GUID=" << getGuid().c_str()
                                           << " .");
}

void Connection::suspend() { notifyClient("suspend", IVorORK2APIConnectionClient::suspend()); }

void Connection::resume() { notifyClient("resume", IVorORK2APIConnectionClient::resume()); }

void Connection::dump() {
    LOG4CXX_INFO(logger(), "Connection::dump(): ConnectionId=" << id_.c_str() << " GUID=" << getGuid().c_str() << " .");
}

void Connection::init(const ACE_CString&) {
    LOG4CXX_DEBUG(logger(), "Connection::init() : not served yet, ConnectionId=" << id_.c_str() << " .");
}

void Connection::createSession(corvCDRMarshal::Owned<ACE_CString>, corvCDRMarshal::Owned<SessionRequest>) {
    LOG4CXX_DEBUG(logger(), "Connection::createSession() : not served yet, ConnectionId=" << id_.c_str() << " .");
}

void Connection::getSessions() {
    LOG4CXX_DEBUG(logger(), "Connection::getSessions() : not served yet, ConnectionId=" << id_.c_str() << " .");
}

void Connection::attachSession(corvCDRMarshal::Owned<ACE_CString>, uint32_t, AttributeList&) {
    LOG4CXX_DEBUG(logger(), "Connection::attachSession() : not served yet, ConnectionId=" << id_.c_str() << " .");
}

void Connection::close() {
    LOG4CXX_DEBUG(logger(), "Connection::close() : not served yet, ConnectionId=" << id_.c_str() << " .");
}

}  // namespace frontend
