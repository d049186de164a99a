/*
 * Turns connections accepted by a driver acceptor into channels that registered handlers see only
 * once the name handshake is done. The driver's accept_CB makes a channel, counts it as pending
 * and sends its handshake; send_CB binds for the peer's handshake and attaches the driver channel;
 * receive_CB takes the peer's name and reports the channel through notifyAll. A failure on the way
 * reaches the handlers as a code with no channel. Each wait for a callback is covered by a
 * reference on the acceptor, given back by the callback that ends the wait, so the acceptor
 * outlives its owner's destroy() while work is outstanding.
 */
#include "messaging/core/ChannelAcceptor.h"

#include "messaging/core/Channel.h"
#include "messaging/driver/DriverErrors.h"
#include "messaging/core/DriverResultLog.h"
#include "messaging/core/IODriver.h"
#include "messaging/core/MessagingErrors.h"
#include "messaging/core/MessagingLimits.h"
#include "messaging/core/MessagingUrl.h"
#include "platform/peercred/PeerCredentials.h"
#include "messaging/core/Protocol.h"
#include "base/TextUtil.h"
#include "base/VorAssert.h"
#include "base/VorLog.h"
#include "base/VorLogger.h"

#include <ace/Message_Block.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>

namespace tranzo {

namespace {

VOR_LOGGER_REF(acceptorLogger, "tranzo.ChannelAcceptor")

const size_t CONNECT_ADDRESS_BUFFER = 256;

}  // namespace

#define ACCEPTOR_TRACE(text) VOR_LOG_ALL(acceptorLogger(), text)

// Failure leaves driverAcceptor_ null instead of throwing: accept, cancel and getConnectAddr then
// return -1. A missing driver is logged ahead of a bad URL, since without a driver the URL does
// not matter.
ChannelAcceptor::ChannelAcceptor(const char* url, const char* name, IODriver* io)
    : name_(name ? name : ""), driverAcceptor_(nullptr), io_(io), references_(1) {
    ACCEPTOR_TRACE("ChannelAcceptor::ChannelAcceptor(this=" << this << ", url=" << (url ? url : "") << ") .");
    ACE_CString driver, argument, options;
    const bool parsed = parseUrl(url, address_, driver, argument, options) == 0;
    if (io_ == nullptr || io_->driver() == nullptr) {
        VOR_LOG_ALL(acceptorLogger(), "ChannelAcceptor::ChannelAcceptor() : ERROR - NO DRIVER LOADED");
        return;
    }
    if (!parsed) {
        VOR_LOG_ALL(acceptorLogger(),
                    "ChannelAcceptor::ChannelAcceptor() : ERROR in parsing URL=" << (url ? url : "") << ".");
        return;
    }
    driverAcceptor_ = io_->driver()->createAcceptor(address_.c_str());
    if (driverAcceptor_ == nullptr) {
        // errno is turned into the negative form the driver's strerror is given here: errno 98
        // becomes -98, and an errno of 0 becomes -1.
        const int32_t error = errno > 0 ? -errno : -1;
        TRANZO_REPORT(acceptorLogger(), log4cxx::Level::getError(), TRANZO_DRIVER_ERROR,
                      {"0", io_->driver()->strerror(error)});
        TRANZO_REPORT(acceptorLogger(), log4cxx::Level::getFatal(), TRANZO_DRIVER_INIT_FAIL, {io_->driverName()});
    }
}

// Handlers still registered are told -1 and lose the reference addHandler took. The list is
// emptied under the lock and walked outside it, so a handler that calls removeHandler from its
// accept_CB finds nothing and gets -1, and the walk is not disturbed.
ChannelAcceptor::~ChannelAcceptor() {
    ACCEPTOR_TRACE("ChannelAcceptor::~ChannelAcceptor(this=" << this << ") .");
    std::vector<CompletionHandler*> remaining;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        remaining.swap(handlers_);
    }
    for (CompletionHandler* handler : remaining) {
        handler->accept_CB(-1, "", nullptr);
        handler->release();
    }
    if (driverAcceptor_) driverAcceptor_->destroy();
}

CompletionHandler* ChannelAcceptor::reference() {
    references_.fetch_add(1);
    return this;
}

// The count is kept in a local because the object may be gone after the delete. Callers must
// likewise touch no member after a release that may be the last.
int ChannelAcceptor::release() {
    const int32_t count = references_.fetch_sub(1) - 1;
    if (count == 0) delete this;
    return count;
}

// Gives up one reference and does not stop accepting: while accept()'s reference is out, the count
// goes from 2 to 1 and the object stays until accept_CB gets a positive code.
int ChannelAcceptor::destroy() {
    ACCEPTOR_TRACE("ChannelAcceptor::destroy(this=" << this << ") .");
    return release();
}

// 0 when added, 1 when already registered (no second reference is taken, so one removeHandler
// undoes any number of adds), -1 for null.
int ChannelAcceptor::addHandler(CompletionHandler* handler) {
    if (handler == nullptr) return -1;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end()) return 1;
    handlers_.push_back(handler->reference());
    return 0;
}

// Does not wait for notifications under way: a notifyAll that has already copied the list may
// still call the handler after this returns, on the reference it took itself.
int ChannelAcceptor::removeHandler(CompletionHandler* handler) {
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        auto found = std::find(handlers_.begin(), handlers_.end(), handler);
        if (found == handlers_.end()) return -1;
        handlers_.erase(found);
    }
    // Outside the lock, as the last release may run the handler's own clean-up.
    handler->release();
    return 0;
}

int ChannelAcceptor::accept(int32_t timeoutMs) {
    ACCEPTOR_TRACE("ChannelAcceptor::accept(this=" << this << ") .");
    if (driverAcceptor_ == nullptr) return -1;
    // Taken before the driver call because a callback may come before that call returns. On a
    // refusal it is given back below, after the report, which still reads io_.
    reference();  // held while accepting
    const int32_t result = driverAcceptor_->accept(this, timeoutMs);
    if (result == 0) return 0;
    TRANZO_REPORT(acceptorLogger(), log4cxx::Level::getError(), TRANZO_DRIVER_ERROR,
                  {toString(result), io_->driver()->strerror(result)});
    release();
    return result;
}

int ChannelAcceptor::cancel() {
    ACCEPTOR_TRACE("ChannelAcceptor::cancel(this=" << this << ") .");
    return driverAcceptor_ ? driverAcceptor_->stopAccept() : -1;
}

int ChannelAcceptor::getConnectAddr(ACE_CString& address) {
    if (driverAcceptor_ == nullptr) return -1;
    std::vector<char> buffer(CONNECT_ADDRESS_BUFFER);
    int32_t result = driverAcceptor_->getConnectAddr(buffer.data(), buffer.size());
    // A positive result is taken as the size needed: 300 means a second try with 300 bytes. There
    // is no third try; if that one does not return 0, its result goes to the caller and address
    // stays as it was.
    if (result > 0) {
        buffer.resize(static_cast<size_t>(result));
        result = driverAcceptor_->getConnectAddr(buffer.data(), buffer.size());
    }
    if (result == 0) address = buffer.data();
    return result;
}

// Calls a copy of the list, each entry with its own reference, and without the lock, so handlers
// may add or remove handlers from accept_CB. One added meanwhile does not hear this event. A
// handler that wants to keep the channel must take a reference before it returns.
void ChannelAcceptor::notifyAll(int32_t code, const char* peerName, Channel* channel) {
    ACCEPTOR_TRACE("ChannelAcceptor::notifyAll(this=" << this << ", channel=" << channel << ") .");
    std::vector<CompletionHandler*> handlers;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        for (CompletionHandler* handler : handlers_) handlers.push_back(handler->reference());
    }
    for (CompletionHandler* handler : handlers) {
        handler->accept_CB(code, peerName, channel);
        handler->release();
    }
}

void ChannelAcceptor::accept_CB(int32_t code, tranzodrv::Channel* driverChannel) {
    ACCEPTOR_TRACE("ChannelAcceptor::accept_CB(this=" << this << ", err=" << code << ") .");
    // A negative code is an error after which accepting goes on, so accept()'s reference stays. A
    // positive code ends accepting and gives it back, as the last step because it may delete this
    // object.
    if (code != 0) {
        if (driverChannel) driverChannel->destroy();
        if (code < 0)
            TRANZO_REPORT(acceptorLogger(), log4cxx::Level::getError(), TRANZO_DRIVER_ERROR,
                          {toString(code), io_->driver()->strerror(code)});
        notifyAll(code, "", nullptr);
        if (code > 0) release();  // accepting has ended
        return;
    }
    if (driverChannel == nullptr) {
        notifyAll(-1, "", nullptr);
        return;
    }
    // A refused peer is dropped before a Channel exists for it, so no handshake is sent; accepting
    // continues.
    if (ownerOnly_ && !admits(driverChannel)) {
        driverChannel->destroy();
        notifyAll(-EACCES, "", nullptr);
        return;
    }
    io_->applyOptions(driverChannel);
    Channel* channel = new (std::nothrow) Channel(name_.c_str(), io_);
    if (channel == nullptr) {
        driverChannel->destroy();
        notifyAll(-ENOMEM, "", nullptr);
        return;
    }
    // Counted before the handshake is sent, because the callbacks that follow look the channel up
    // in pending_ and take it out again.
    countPending(channel, driverChannel);
    reference();  // for the handshake send
    const int32_t result = channel->sendHandshake(driverChannel, this);
    if (result != 0) failHandshake(result, channel, driverChannel);
}

void ChannelAcceptor::countPending(Channel* channel, tranzodrv::Channel* driverChannel) {
    sockaddr_in local{}, remote{};
    // A driver that cannot tell the peer's address is not counted.
    if (driverChannel->getAddresses(local, remote) != 0) return;
    // When the peer's address has too many unfinished handshakes, admit hands back the oldest with
    // a reference. It is released only after close, whose receive_CB may give up the creator's
    // reference.
    Channel* oldest = pending_.admit(channel, remote.sin_addr.s_addr);
    if (!oldest) return;
    uint64_t heldBack = 0;
    if (closedPendingLines_.allow(heldBack)) {
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &remote.sin_addr, text, sizeof text);
        LOG4CXX_WARN(acceptorLogger(), "ChannelAcceptor::accept_CB() : " << pendingHandshakesPerPeer()
                                           << " connections from " << text
                                           << " have not finished their handshake: the oldest is closed for a new one"
                                           << (heldBack ? " (" + std::to_string(heldBack) + " more since the last such line)"
                                                        : std::string()));
    }
    // Its handshake's failure ends it (receive_CB). One whose handshake was
    // still being sent has no connection to close yet: send_CB closes it.
    oldest->close(-tranzodrv::systemError(ECONNABORTED));
    oldest->release();
}

void ChannelAcceptor::send_CB(void* act, int32_t code, tranzodrv::Channel* driverChannel) {
    Channel* channel = static_cast<Channel*>(act);
    ACCEPTOR_TRACE("ChannelAcceptor::send_CB(err=" << code << ", Channel=" << channel
                                                   << ", tranzodrv::Channel=" << driverChannel << ") .");
    if (code != 0) {
        TRANZO_LOG_DRIVER_RESULT("ChannelAcceptor::send_CB()", code, io_);
        failHandshake(code, channel, driverChannel);
        return;
    }
    reference();  // for the handshake binding, until the peer's handshake is handled
    // Bound before the driver channel is attached: attaching starts the read loop, and a frame of
    // an unbound type is dropped, so a quick peer's handshake would be lost.
    const int32_t result = channel->receive(handshakeType(), this, 0);
    if (result != 0) {
        // Gives back the binding's reference only; the send's is still held, so the object
        // survives until failHandshake releases that one.
        release();
        failHandshake(result, channel, driverChannel);
        return;
    }
    // Held across the start of its reads, which may finish the handshake on
    // another thread at once.
    channel->reference();
    channel->accept_CB(0, driverChannel);
    // Dropped for a newer connection while its handshake was being sent.
    if (pending_.dropped(channel)) channel->close(-tranzodrv::systemError(ECONNABORTED));
    channel->release();
    release();
}

bool ChannelAcceptor::admits(tranzodrv::Channel* driverChannel) {
    const peercred::InternalPeer peer = peercred::checkInternalPeer(driverChannel->handle());
    if (peer.admitted) return true;
    if (peer.otherHost) {
        LOG4CXX_WARN(acceptorLogger(), "ChannelAcceptor::accept_CB() : connection from "
                                           << peer.address.c_str()
                                           << " refused: this listener takes from another host only the "
                                              "stack's hosts");
        return false;
    }
    LOG4CXX_WARN(acceptorLogger(), "ChannelAcceptor::accept_CB() : connection from "
                                       << peer.address.c_str() << " (user " << peercred::uidText(peer.uid).c_str()
                                       << ") refused: this listener takes only the connections of its own "
                                          "user or root from this host");
    return false;
}

// The handshake could not go on before the driver channel was attached: the
// driver channel is not the channel's yet, so it is destroyed here.
void ChannelAcceptor::failHandshake(int32_t code, Channel* channel, tranzodrv::Channel* driverChannel) {
    // Done while the channel is surely alive, as destroy() below may delete it. The closing
    // release() is for the reference taken for the handshake send, so a caller must still hold
    // that one.
    pending_.finish(channel);
    if (driverChannel) driverChannel->destroy();
    channel->destroy();
    notifyAll(code, "", nullptr);
    release();
}

void ChannelAcceptor::receive_CB(int32_t code, const char* typeName, ACE_Message_Block* body, Channel* channel) {
    ACCEPTOR_TRACE("ChannelAcceptor::receive_CB(this=" << this << ", err=" << code << ") .");
    // Unbinding first keeps this to one call per binding: neither a second handshake frame nor the
    // destroy() below can come back here and release the acceptor twice.
    channel->cancelReceive(handshakeType());
    pending_.finish(channel);
    if (code == 0 && body != nullptr && body->total_length() > 0) {
        const ACE_CString peerName = handshakeName(body);
        body->release();
        // Stops the handshake clock before the handlers get the channel, so its time limit no
        // longer applies to their reads.
        channel->handshakeDone();
        notifyAll(0, peerName.c_str(), channel);
        // From here the channel lives on the references its handlers took.
        channel->release();
        release();
        return;
    }
    if (body) body->release();
    TRANZO_LOG_DRIVER_RESULT("ChannelAcceptor::receive_CB()", code, io_);
    channel->destroy();
    // An empty handshake arrives with code 0, which would read as success, so it is reported as
    // -1.
    notifyAll(code != 0 ? code : -1, "", nullptr);
    release();
}

// Tells codes that concern a single connection from others. Codes come in negative, so -10053
// matches case 10053; a positive code matches no case and gives true through the default, while 0
// gives false.
bool ChannelAcceptor::isOneConnectionsEnd(int32_t code) {
    switch (-code) {
    case tranzodrv::ERR_ABORTED:
    case tranzodrv::ERR_CONNRESET:
    case tranzodrv::ERR_NOTCONN:
    case tranzodrv::ERR_TIMEDOUT:
    case 10052:  // network reset
    case 10053:  // connection aborted
    case 10058:  // shut down
    case EACCES:  // refused by the owner-only option
    case EAGAIN:
        return true;
    default:
        return code > 0;  // a time-out of the handshake's read
    }
}

void ChannelAcceptor::connect_CB(int32_t, tranzodrv::Channel*) {
    VOR_ASSERT(!"ChannelAcceptor::connect_CB() - not implemented");
}

void ChannelAcceptor::receive_CB(int32_t, char*, size_t, tranzodrv::Channel*) {
    VOR_ASSERT(!"ChannelAcceptor::receive_CB() - not implemented");
}

void ChannelAcceptor::accept_CB(int32_t, const char*, Channel*) {
    VOR_ASSERT(!"ChannelAcceptor::accept_CB() - not implemented");
}

void ChannelAcceptor::connect_CB(int32_t, const char*, Channel*) {
    VOR_ASSERT(!"ChannelAcceptor::connect_CB() - not implemented");
}

// The handshake goes out through sendHandshake with this object as the driver handler, so its
// completion arrives at the overload taking a tranzodrv::Channel, not here.
void ChannelAcceptor::send_CB(void*, int32_t, Channel*) { VOR_ASSERT(!"ChannelAcceptor::send_CB() - not implemented"); }

}  // namespace tranzo
