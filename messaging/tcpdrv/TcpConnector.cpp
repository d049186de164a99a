/*
 * Connects a channel that has no socket yet to a "host:port" and reports the outcome once through
 * the handler's connect_CB, unless connect itself returns an error. TcpConnector::connect checks
 * its arguments, resolves the address, enters a TcpChannelConnector in pending_ and starts it;
 * connectDone later takes it off the table, opens the channel and calls the handler. Cancel,
 * destroy and the time-out close the connecting socket and leave the reporting to connectDone.
 * Reference counts hold it together: the table, the running start, the timer and the connect own
 * one each, and each pending connect owns one on its channel and connector. tableLock_ may be held
 * while lock_ is taken, not the reverse.
 */
#include "messaging/tcpdrv/TcpConnector.h"

#include "messaging/driver/DriverErrors.h"
#include "messaging/tcpdrv/TcpChannel.h"
#include "messaging/tcpdrv/TcpDriver.h"
#include "messaging/tcpdrv/TcpLog.h"
#include "common/net/crv_net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace tranzoTcpDrv {

TcpConnector::TcpConnector(TcpDriver* driver) : driver_(driver) {
    TCPDRV_LOG("TcpConnector::TcpConnector().");
}

TcpConnector::~TcpConnector() { TCPDRV_LOG("TcpConnector::~TcpConnector()."); }

int32_t TcpConnector::reference() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

// Acquire-release order makes what other threads did before their own release visible to the one
// that deletes.
int32_t TcpConnector::release() {
    int32_t count = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count < 1) delete this;
    return count;
}

int32_t TcpConnector::connect(tranzodrv::Channel* channel, const char* address, tranzodrv::Handler* handler,
                              int32_t timeoutMs) {
    TcpChannel* tcpChannel = dynamic_cast<TcpChannel*>(channel);
    // A null channel is caught here too, since dynamic_cast turns it into null. A channel that
    // already has a socket is refused: open sets a channel's socket just once.
    if (!tcpChannel || !address || !handler || tcpChannel->driver() != driver_ || tcpChannel->socket()) {
        TCPDRV_LOG("TcpConnector::connect() : error - invalid channel, address or handler");
        return -tranzodrv::ERR_INVAL;
    }
    // "host:port", then optionally a blank and the preferred-network mask.
    std::string text(address);
    std::string mask;
    // The first blank splits the text: "host:4000 M" gives "host:4000" and the mask "M". Without a
    // blank the mask stays empty and the address found by parseInetAddress is used as it is.
    size_t blank = text.find(' ');
    if (blank != std::string::npos) {
        mask = text.substr(blank + 1);
        text.resize(blank);
    }
    InetAddress target;
    int32_t err = parseInetAddress(text.c_str(), target);
    if (err != 0) {
        TCPDRV_LOG("TcpConnector::connect() : error - address %s, error #%d", text.c_str(), err);
        return -err;
    }
    std::string host, port;
    bool bracketed = false;
    // An empty host skips the lookup by mask below and reaches the channel's open as an empty peer
    // host.
    if (!splitHostPort(text.c_str(), host, port, bracketed)) host.clear();
    if (!mask.empty() && target.family() == AF_INET && !host.empty()) {
        // Prefer an address of the host in one of the preferred networks.
        std::vector<char> work(4096);
        hostent entry;
        hostent* result = nullptr;
        int herr = 0;
        int rc;
        // Grows the buffer by 256 bytes, from 4096 to 4352 and so on, for as long as the lookup
        // fails with ERANGE. Clearing errno first keeps a stale ERANGE from repeating the loop
        // after some other failure.
        for (;;) {
            errno = 0;
            rc = crv_gethostbyname_r(host.c_str(), &entry, work.data(), static_cast<int>(work.size()), &result,
                                     &herr, mask.c_str());
            if (rc == 0 || errno != ERANGE) break;
            work.resize(work.size() + 256);
        }
        if (rc == 0 && result && result->h_addrtype == AF_INET && result->h_addr_list[0]) {
            // Just the four address bytes are replaced, so the port parsed above stays. When the
            // lookup fails, the target keeps its first address and the connect goes on with it.
            std::memcpy(&reinterpret_cast<sockaddr_in*>(&target.storage)->sin_addr, result->h_addr_list[0], 4);
        } else {
            TCPDRV_LOG("TcpConnector::connect() : crv_gethostbyname_r() error - errno=%d, h_errno=%d", errno, herr);
        }
    }
    TcpChannelConnector* connect =
        new (std::nothrow) TcpChannelConnector(this, tcpChannel, handler, target, host, timeoutMs);
    if (!connect) {
        errno = ENOMEM;
        return -tranzodrv::ERR_NOMEM;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(tableLock_);
        // One connect per channel at a time. The refused object's count still starts at 0, so it
        // takes a reference first and the release then brings it from 1 to 0, which also gives
        // back its channel and connector references.
        if (pending_.count(channel)) {
            TCPDRV_LOG(" TcpConnector::connect() : bind() error - this Channel's already connecting");
            connect->reference();
            connect->release();  // deletes it
            return -tranzodrv::ERR_INVAL;
        }
        pending_[channel] = connect;
        connect->reference();  // the table's
    }
    int32_t r = connect->start();
    // On this path no connect_CB comes, so nothing else would take the entry off the table.
    if (r != 0) removePending(channel, connect);
    return r;
}

// The pointer is compared as well as the key: after a cancel the same channel may already have a
// new connect in the table, which the old one's late completion must leave alone. The release
// waits until the lock is gone, since it may delete the connect and with it the last reference on
// this connector, whose mutex the guard would still be using.
void TcpConnector::removePending(tranzodrv::Channel* channel, TcpChannelConnector* connect) {
    bool removed = false;
    {
        std::lock_guard<std::recursive_mutex> guard(tableLock_);
        auto it = pending_.find(channel);
        if (it != pending_.end() && it->second == connect) {
            pending_.erase(it);
            removed = true;
        }
    }
    if (removed) connect->release();
}

// A return of 0 means the connect was found and told to abort; the handler still gets its
// connect_CB later. With the entry erased here, the completion's removePending finds nothing to
// release, so the table's reference is dropped once.
int32_t TcpConnector::cancel(tranzodrv::Channel* channel) {
    TcpChannelConnector* connect = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(tableLock_);
        auto it = pending_.find(channel);
        if (it != pending_.end()) {
            connect = it->second;
            pending_.erase(it);
            connect->abort();  // the connect still completes, with -995
        }
    }
    if (!connect) {
        TCPDRV_LOG("TcpConnector::cancel() : debug - no connector found, return EBADF");
        return -tranzodrv::ERR_BADF;
    }
    connect->release();  // the table's reference
    return 0;
}

void TcpConnector::destroy() {
    {
        std::lock_guard<std::recursive_mutex> guard(tableLock_);
        // The entries stay in the table, and each completion removes its own.
        for (auto& entry : pending_) entry.second->abort();
    }
    release();  // each pending connect keeps the connector until it completes
}

TcpChannelConnector::TcpChannelConnector(TcpConnector* connector, TcpChannel* channel, tranzodrv::Handler* handler,
                                         const InetAddress& address, const std::string& host, int32_t timeoutMs)
    : connector_(connector), channel_(channel), handler_(handler), address_(address), host_(host),
      timeoutMs_(timeoutMs) {
    connector_->reference();
    channel_->reference();
    TCPDRV_LOG("TcpChannelConnector::TcpChannelConnector()");
}

TcpChannelConnector::~TcpChannelConnector() {
    if (socket_) {
        socket_->close();
        if (socket_->decRef() == 0) delete socket_;
    }
    channel_->release();
    connector_->release();
    TCPDRV_LOG("TcpChannelConnector::~TcpChannelConnector().");
}

int32_t TcpChannelConnector::reference() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

int32_t TcpChannelConnector::release() {
    int32_t count = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count < 1) delete this;
    return count;
}

int32_t TcpChannelConnector::start() {
    // The connect may complete on a worker before this method returns; this reference keeps the
    // object alive for the lines after it.
    reference();  // the call's
    aio::CompletionEngine* engine = connector_->driver()->engine();
    int err = 0;
    int fd = ::socket(address_.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) err = errno;
    if (err == 0) {
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        // Held until both timerId_ and socket_ are stored, so a time-out that fires at once waits
        // here and then finds its own id and the socket to close. A timeoutMs_ of 0 or less sets
        // no timer.
        std::lock_guard<std::mutex> guard(lock_);
        // The timer first, then the connect (whose completion waits for this lock).
        if (timeoutMs_ > 0) {
            reference();  // the timer's
            timerId_ = engine->scheduleTimer(this, this, timeoutMs_);
            if (timerId_ < 0) {
                TCPDRV_LOG("TcpChannelConnector::start() : schedule_timer() errno #%d", errno);
                timerId_ = -1;
                refs_.fetch_sub(1);
            }
        }
        reference();  // the connect's
        socket_ = aio::AsyncSocket::connectNew(engine, fd, address_.address(), address_.length, this, err);
        if (!socket_) {
            // The timer's reference is dropped here only if the timer was really removed;
            // otherwise timerExpired still runs and drops it. The plain decrements cannot reach 0
            // because the call's reference is still counted.
            if (timerId_ != -1 && engine->cancelTimer(timerId_) == 1) refs_.fetch_sub(1);
            timerId_ = -1;
            refs_.fetch_sub(1);  // the connect's; the call's reference still holds
        }
    }
    int32_t result = err == 0 ? 0 : -tranzodrv::systemError(err);
    if (err != 0) TCPDRV_LOG("TcpChannelConnector::start() : connect() error #%d", -result);
    release();  // the call's
    return result;
}

void TcpChannelConnector::abort() {
    std::lock_guard<std::mutex> guard(lock_);
    if (socket_) socket_->close();
}

// Ends the connect, whether it succeeded, failed or was closed by a cancel or time-out. The socket
// and timer id are taken out under lock_, so a late abort or timerExpired finds nothing to act on.
// Everything after that runs without the lock, and the handler may call back into the connector.
void TcpChannelConnector::connectDone(aio::AsyncSocket* socket, int err) {
    TCPDRV_LOG("TcpChannelConnector::handle_connect()");
    aio::AsyncSocket* connected = nullptr;
    bool timerRemoved = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (timerId_ != -1) {
            timerRemoved = connector_->driver()->engine()->cancelTimer(timerId_) == 1;
            timerId_ = -1;
        }
        connected = socket_;  // handed to the channel, or closed
        socket_ = nullptr;
    }
    if (timerRemoved) release();
    TCPDRV_LOG("TcpChannelConnector::process_connect(this=%p, err=%d) ENTER", static_cast<void*>(this), err);
    // Off the table first, so that the handler may connect the channel again.
    connector_->removePending(channel_, this);
    // A connect that ended well but was cancelled (socket closed) meanwhile
    // reports the cancel.
    if (err == 0 && (!connected || !connected->isOpen())) err = ECANCELED;
    if (err == 0) {
        int e = channel_->open(connected, host_);  // takes the socket's reference
        // Open has taken over the reference even when it returns an error, so the clean-up below
        // must not drop it again.
        connected = nullptr;
        if (e != 0) err = e;
    }
    if (connected) {
        connected->close();
        if (connected->decRef() == 0) delete connected;
    }
    int32_t code = 0;
    // A socket closed by cancel, destroy or the time-out arrives as ECANCELED and becomes -995;
    // other errors go through systemError and are negated.
    if (err != 0) code = err == ECANCELED ? -tranzodrv::ERR_ABORTED : -tranzodrv::systemError(err);
    handler_->connect_CB(code, channel_);
    TCPDRV_LOG("TcpChannelConnector::process_connect(this=%p, err=%d) EXIT", static_cast<void*>(this), err);
    release();  // the connect's
    (void)socket;
}

void TcpChannelConnector::timerExpired(long timerId, const void*) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The id no longer matches when connectDone got the lock first; then just the timer's
        // reference is left to drop.
        if (timerId_ == timerId) {
            timerId_ = -1;
            errno = tranzodrv::ERR_BUSY;
            // Closing aborts the connect; connect_CB comes with its completion.
            if (socket_) socket_->close();
        }
    }
    release();  // the timer's
}

}  // namespace tranzoTcpDrv
