/*
 * Takes each outgoing connect through three asynchronous steps: the transport connects, this
 * side's handshake is sent, the peer's handshake arrives. connect() files the attempt in a locked
 * table keyed by driver channel, and the callbacks move it on. Whoever removes the entry owns it
 * and alone may report the outcome, so cancel() and destroy() silence an attempt by taking its
 * entry. Steps in progress hold references on the connector, which can therefore outlive
 * destroy().
 */
#include "messaging/core/ChannelConnector.h"

#include "messaging/core/Channel.h"
#include "messaging/core/ConfParam.h"
#include "messaging/core/DriverResultLog.h"
#include "messaging/core/IODriver.h"
#include "messaging/core/MessagingErrors.h"
#include "messaging/core/MessagingUrl.h"
#include "messaging/core/Protocol.h"
#include "base/TextUtil.h"
#include "base/VorAssert.h"
#include "base/VorLog.h"
#include "base/VorLogger.h"

#include <ace/Message_Block.h>

#include <cerrno>
#include <cstdint>
#include <new>

namespace tranzo {

namespace {

VOR_LOGGER_REF(connectorLogger, "tranzo.ChannelConnector")

}  // namespace

#define CONNECTOR_TRACE(text) VOR_LOG_ALL(connectorLogger(), text)

// Owns one reference to the channel and one to the handler, which may be null; a path that takes
// an entry out must delete it to give both back.
struct ChannelConnector::PendingConnect {
    PendingConnect(Channel* c, CompletionHandler* h) : channel(c), handler(h) {}
    ~PendingConnect() {
        if (channel) channel->release();
        if (handler) handler->release();
    }
    Channel* channel;
    CompletionHandler* handler;
};

ChannelConnector::ChannelConnector(IODriver* io) : io_(io), driverConnector_(nullptr), references_(1) {
    CONNECTOR_TRACE("ChannelConnector::ChannelConnector(this=" << this << ") .");
    if (io_ == nullptr || io_->driver() == nullptr) {
        VOR_LOG_ALL(connectorLogger(), "ChannelConnector::ChannelConnector() : ERROR - NO DRIVER LOADED");
        return;
    }
    driverConnector_ = io_->driver()->createConnector();
}

ChannelConnector::~ChannelConnector() {
    CONNECTOR_TRACE("ChannelConnector::~ChannelConnector(this=" << this << ") .");
    if (driverConnector_) driverConnector_->destroy();
}

CompletionHandler* ChannelConnector::reference() {
    references_.fetch_add(1);
    return this;
}

int ChannelConnector::release() {
    // fetch_sub returns the old count, so 1 gives 0 and deletes; the result is kept in a local
    // because no member may be read after that.
    const int32_t count = references_.fetch_sub(1) - 1;
    if (count == 0) delete this;
    return count;
}

int ChannelConnector::destroy() {
    CONNECTOR_TRACE("ChannelConnector::destroy(this=" << this << ") .");
    PendingTable abandoned;
    {
        std::lock_guard<std::recursive_mutex> guard(pendingLock_);
        // Callbacks that run from here on find no entry and only drop their references. The
        // creator's reference, dropped last, keeps this object alive through the releases in
        // abandon().
        abandoned.swap(pending_);
    }
    for (auto& entry : abandoned) {
        abandon(entry.second->channel);
        delete entry.second;
    }
    return release();
}

int ChannelConnector::connect(const char* url, Channel* channel, CompletionHandler* handler, int32_t timeoutMs) {
    CONNECTOR_TRACE("ChannelConnector::connect(this=" << this << ", url=" << (url ? url : "") << ") .");
    ACE_CString address, driver, argument, options;
    if (parseUrl(url, address, driver, argument, options) != 0) {
        VOR_LOG_ALL(connectorLogger(),
                    "ChannelConnector::connect() : ERROR in parsing connecting URL=" << (url ? url : "") << ".");
        return -22;
    }
    if (driverConnector_ == nullptr || channel == nullptr) return -1;

    PendingConnect* pending =
        new (std::nothrow) PendingConnect(channel->reference(), handler ? handler->reference() : nullptr);
    if (pending == nullptr) {
        channel->release();
        if (handler) handler->release();
        return -ENOMEM;
    }
    tranzodrv::Channel* driverChannel = io_->driver()->createChannel();
    if (driverChannel == nullptr) {
        // errno is read before the delete, whose releases could change it; 24 comes back as -24,
        // and 0 as -1.
        const int error = errno;
        delete pending;
        return error > 0 ? -error : -1;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(pendingLock_);
        // The entry must be in the table before the driver is asked to connect, since connect_CB
        // may run on a worker thread before connect() returns and looks it up here.
        if (!pending_.emplace(driverChannel, pending).second) {
            driverChannel->destroy();
            delete pending;
            TRANZO_REPORT(connectorLogger(), log4cxx::Level::getError(), TRANZO_BIND_TYPE_DUPLICATED,
                          {toString(reinterpret_cast<uintptr_t>(driverChannel))});
            return -1;
        }
    }

    reference();  // held while the connect is in progress
    ACE_CString target(address);
    ACE_CString mask;
    if (readConfParam("ANK_PREFERRED_IP_MASK", mask) && mask.length() != 0) {
        target += " ";
        target += mask;
    }
    const int32_t result = driverConnector_->connect(driverChannel, target.c_str(), this, timeoutMs);
    if (result == 0) return 0;
    TRANZO_REPORT(connectorLogger(), log4cxx::Level::getError(), TRANZO_DRIVER_ERROR,
                  {toString(result), io_->driver()->strerror(result)});
    delete takePending(driverChannel);
    driverChannel->destroy();
    release();
    return result;
}

int ChannelConnector::cancel(Channel* channel) {
    CONNECTOR_TRACE("ChannelConnector::cancel(this=" << this << ") .");
    tranzodrv::Channel* driverChannel = nullptr;
    // The entry is taken first, so a callback running at the same time finds nothing to report.
    // Until it is deleted it also keeps the channel alive for abandon().
    PendingConnect* pending = takePendingOf(channel, &driverChannel);
    if (pending == nullptr) return -1;
    abandon(channel);
    delete pending;
    return driverConnector_->cancel(driverChannel);
}

// Unbinds the handshake of an abandoned connect; when the binding was still
// there, its receive_CB will not come, so its reference is dropped here. The
// channel stays with the caller, without a handshake time limit.
void ChannelConnector::abandon(Channel* channel) {
    // Before send_CB has bound the handshake there is no binding and no reference for one, so the
    // release depends on the result.
    if (channel->cancelReceive(handshakeType()) == 0) release();
    channel->handshakeDone();
}

void ChannelConnector::connect_CB(int32_t code, tranzodrv::Channel* driverChannel) {
    CONNECTOR_TRACE("ChannelConnector::connect_CB(this=" << this << ", err=" << code
                                                         << ", tranzodrv::Channel=" << driverChannel << ") .");
    TRANZO_LOG_DRIVER_RESULT("ChannelConnector::connect_CB()", code, io_);
    if (driverChannel == nullptr) return;
    if (code != 0) {
        // The entry goes before its key is destroyed, and is deleted only after the handler's
        // call, because its reference keeps the channel valid until then.
        PendingConnect* pending = takePending(driverChannel);
        driverChannel->destroy();
        if (pending && pending->handler && pending->channel) pending->handler->connect_CB(code, "", pending->channel);
        delete pending;
        release();
        return;
    }
    io_->applyOptions(driverChannel);
    // A separate reference, given back at the end, keeps the channel alive even if a cancel
    // deletes the entry during the send.
    Channel* channel = referencePendingChannel(driverChannel);
    if (channel == nullptr) {  // cancelled meanwhile
        driverChannel->destroy();
        release();
        return;
    }
    // Taken before the send because send_CB may run, and drop it, before sendHandshake() returns.
    // When the send is refused it is dropped below, next to the connect's own.
    reference();  // for the handshake send
    const int32_t result = channel->sendHandshake(driverChannel, this);
    if (result != 0) {
        PendingConnect* pending = takePending(driverChannel);
        driverChannel->destroy();
        TRANZO_LOG_DRIVER_RESULT("ChannelConnector::connect_CB(): io->send()", result, io_);
        if (pending && pending->handler) pending->handler->connect_CB(result, "", channel);
        delete pending;
        release();
    }
    channel->release();
    release();  // the connect's
}

void ChannelConnector::send_CB(void* act, int32_t code, tranzodrv::Channel* driverChannel) {
    CONNECTOR_TRACE("ChannelConnector::send_CB(this=" << this << ", act=" << act << ", err=" << code
                                                      << ", tranzodrv::Channel=" << driverChannel << ") .");
    TRANZO_LOG_DRIVER_RESULT("ChannelConnector::send_CB()", code, io_);
    if (driverChannel == nullptr) return;
    if (code != 0) {
        PendingConnect* pending = takePending(driverChannel);
        driverChannel->destroy();
        if (pending && pending->handler) pending->handler->connect_CB(code, "", nullptr);
        delete pending;
        release();
        return;
    }
    // The act is the channel, but a cancel may have handed it back to its
    // caller meanwhile: only the pending table says it is still ours.
    Channel* channel = referencePendingChannel(driverChannel);
    if (channel == nullptr) {
        driverChannel->destroy();
        release();
        return;
    }
    // Counted before receive(), as receive_CB may already run on another thread when that returns.
    reference();  // for the handshake binding, until the peer's handshake is handled
    const int32_t result = channel->receive(handshakeType(), this, 0);
    if (result != 0) {
        release();
        PendingConnect* pending = takePending(driverChannel);
        driverChannel->destroy();
        TRANZO_LOG_DRIVER_RESULT("ChannelConnector::send_CB(): io->receive()", result, io_);
        if (pending && pending->handler) pending->handler->connect_CB(result, "", nullptr);
        delete pending;
    } else {
        // The channel is told of its transport only once the handshake binding stands, so the
        // peer's name finds a receiver. From here on the connector no longer destroys
        // driverChannel.
        channel->connect_CB(0, driverChannel);
    }
    channel->release();
    release();  // the send's
}

void ChannelConnector::receive_CB(int32_t code, const char* typeName, ACE_Message_Block* body, Channel* channel) {
    CONNECTOR_TRACE("ChannelConnector::receive_CB(this=" << this << ", err=" << code << ") .");
    // One handshake per channel is wanted, so the type is unbound at once; the binding's reference
    // is dropped at the end of each path.
    channel->cancelReceive(handshakeType());
    PendingConnect* pending = takePendingOf(channel);
    if (pending == nullptr) {  // cancelled or abandoned
        TRANZO_LOG_DRIVER_RESULT("ChannelConnector::receive_CB()", code, io_);
        if (body) body->release();
        release();
        return;
    }
    // An empty body counts as a failure: code 0 then becomes -1 for the handler, while a failure
    // code such as -5 passes unchanged.
    if (code == 0 && body != nullptr && body->total_length() > 0) {
        const ACE_CString peerName = handshakeName(body);
        body->release();
        channel->handshakeDone();
        if (pending->handler) pending->handler->connect_CB(0, peerName.c_str(), channel);
    } else {
        if (body) body->release();
        TRANZO_LOG_DRIVER_RESULT("ChannelConnector::receive_CB()", code, io_);
        if (pending->handler) pending->handler->connect_CB(code != 0 ? code : -1, "", channel);
    }
    delete pending;
    release();
}

// Find and erase happen under one lock, so of several threads racing for an entry one gets it and
// the others get null. The winner must delete it.
ChannelConnector::PendingConnect* ChannelConnector::takePending(tranzodrv::Channel* driverChannel) {
    std::lock_guard<std::recursive_mutex> guard(pendingLock_);
    auto found = pending_.find(driverChannel);
    if (found == pending_.end()) return nullptr;
    PendingConnect* pending = found->second;
    pending_.erase(found);
    return pending;
}

// Walks the table, as the channel is not the key. The driver channel is written only on a hit, so
// check the result first.
ChannelConnector::PendingConnect* ChannelConnector::takePendingOf(Channel* channel,
                                                                  tranzodrv::Channel** driverChannel) {
    std::lock_guard<std::recursive_mutex> guard(pendingLock_);
    for (auto entry = pending_.begin(); entry != pending_.end(); ++entry) {
        if (entry->second->channel != channel) continue;
        PendingConnect* pending = entry->second;
        if (driverChannel) *driverChannel = entry->first;
        pending_.erase(entry);
        return pending;
    }
    return nullptr;
}

// Leaves the entry in place. The reference is taken under the lock, while the entry still
// guarantees the channel; the caller must release it.
Channel* ChannelConnector::referencePendingChannel(tranzodrv::Channel* driverChannel) {
    std::lock_guard<std::recursive_mutex> guard(pendingLock_);
    auto found = pending_.find(driverChannel);
    return found == pending_.end() ? nullptr : found->second->channel->reference();
}

void ChannelConnector::accept_CB(int32_t, tranzodrv::Channel*) {
    VOR_ASSERT(!"ChannelConnector::accept_CB() - not implemented");
}

// The peer's handshake comes through the receive_CB overload with a Channel, so raw driver bytes
// are not expected here.
void ChannelConnector::receive_CB(int32_t, char*, size_t, tranzodrv::Channel*) {
    VOR_ASSERT(!"ChannelConnector::receive_CB() - not implemented");
}

void ChannelConnector::accept_CB(int32_t, const char*, Channel*) {
    VOR_ASSERT(!"ChannelConnector::accept_CB() - not implemented");
}

void ChannelConnector::connect_CB(int32_t, const char*, Channel*) {
    VOR_ASSERT(!"ChannelConnector::connect_CB() - not implemented");
}

void ChannelConnector::send_CB(void*, int32_t, Channel*) {
    VOR_ASSERT(!"ChannelConnector::send_CB() : internal error - not implemented");
}

}  // namespace tranzo
