#include "messaging/tcpdrv/TcpAcceptor.h"

#include "messaging/driver/DriverErrors.h"
#include "messaging/tcpdrv/ConnectHostName.h"
#include "messaging/tcpdrv/TcpChannel.h"
#include "messaging/tcpdrv/TcpDriver.h"
#include "messaging/tcpdrv/TcpLog.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <unistd.h>

namespace tranzoTcpDrv {

TcpAcceptor::TcpAcceptor(TcpDriver* driver, const char* address)
    : driver_(driver), addressText_(address ? address : "") {
    addressError_ = parseInetAddress(addressText_.c_str(), address_);
    TCPDRV_LOG("TcpAcceptor::TcpAcceptor(this=%p, addr=%s)", static_cast<void*>(this), addressText_.c_str());
}

TcpAcceptor::~TcpAcceptor() {
    TCPDRV_LOG("TcpAcceptor::~TcpAcceptor(this=%p)", static_cast<void*>(this));
    if (listener_) {
        listener_->close();
        if (listener_->decRef() == 0) delete listener_;
    }
}

int32_t TcpAcceptor::reference() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

int32_t TcpAcceptor::release() {
    int32_t count = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count < 1) delete this;
    return count;
}

int TcpAcceptor::handle() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return listener_ ? listener_->descriptor() : -1;
}

// Under lock_. 0, or the system's error number.
int32_t TcpAcceptor::openListener() {
    if (addressError_ != 0) return addressError_;
    int fd = ::socket(address_.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return tranzodrv::systemError(errno);
    int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0 ||
        ::bind(fd, address_.address(), address_.length) != 0 || ::listen(fd, BACKLOG) != 0) {
        int e = errno;
        ::close(fd);
        return tranzodrv::systemError(e);
    }
    int err = 0;
    listener_ = aio::AsyncSocket::create(driver_->engine(), fd, err);
    if (!listener_) return tranzodrv::systemError(err);
    err = listener_->accept(this);
    if (err != 0) {
        listener_->close();
        if (listener_->decRef() == 0) delete listener_;
        listener_ = nullptr;
        return tranzodrv::systemError(err);
    }
    return 0;
}

int32_t TcpAcceptor::accept(tranzodrv::Handler* handler, int32_t timeoutMs) {
    TCPDRV_LOG("TcpAcceptor::startAccept(this=%p, handler=%p)", static_cast<void*>(this),
               static_cast<void*>(handler));
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!valid_ || started_ || stopped_ || !handler) {
        TCPDRV_LOG("TcpAcceptor::accept() : error - second call to accept not allowed, return EINVAL");
        return -tranzodrv::ERR_INVAL;
    }
    started_ = true;
    reissue_ = true;
    handler_ = handler;
    reference();  // the accept's
    int32_t err = openListener();
    if (err != 0) {
        char text[256];
        TCPDRV_LOG("TcpAcceptor::accept() : error - %s", tranzodrv::resultText(-err, text, sizeof(text)));
        started_ = false;
        handler_ = nullptr;
        refs_.fetch_sub(1);  // the caller still holds the creator's reference
        return err > 0 ? -err : -tranzodrv::ERR_ABORTED;
    }
    if (timeoutMs <= 0) return 0;
    reference();  // the timer's
    long id = driver_->engine()->scheduleTimer(this, this, timeoutMs);
    if (id < 0) {
        TCPDRV_LOG("TcpAcceptor::accept() : schedule_timer() errno #%d", errno);
        refs_.fetch_sub(1);
        return -tranzodrv::ERR_INVAL;  // the listener stays open
    }
    timerId_ = id;
    return 0;
}

void TcpAcceptor::acceptDone(aio::AsyncSocket*, int err, int newFd) {
    TCPDRV_LOG("TcpAcceptor::handle_accept(this=%p)", static_cast<void*>(this));
    TcpChannel* channel = nullptr;
    int32_t channelError = 0;
    bool final = false;
    bool timerRemoved = false;
    tranzodrv::Handler* handler;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // An accept time-out covers the first connection only.
        if (timerId_ != -1) {
            timerRemoved = driver_->engine()->cancelTimer(timerId_) == 1;
            timerId_ = -1;
        }
        if (err == 0) {
            TCPDRV_LOG("ENTER TcpAcceptor::make_handler(this=%p)", static_cast<void*>(this));
            channel = new (std::nothrow) TcpChannel(driver_, 1);
            if (!channel) {
                ::close(newFd);
                channelError = tranzodrv::ERR_NOMEM;
            } else {
                int e = channel->open(newFd);
                if (e != 0) {
                    channel->release();
                    channel = nullptr;
                    channelError = tranzodrv::systemError(e);
                }
            }
            TCPDRV_LOG("EXIT TcpAcceptor::make_handler(this=%p) - m_channel=%p", static_cast<void*>(this),
                       static_cast<void*>(channel));
        }
        if (err == ECANCELED || !reissue_ || !listener_) {
            final = true;
        } else if (listener_->accept(this) != 0) {
            final = true;  // the listener was closed meanwhile
        }
        if (final) {
            reissue_ = false;
            if (listener_) listener_->close();  // accepting ended: stop listening
            endDue_ = true;
        }
        handler = handler_;
        ++callbacksRunning_;
    }
    if (timerRemoved) release();
    int32_t code = err == 0 ? 0 : (err == ECANCELED ? tranzodrv::ERR_ABORTED : tranzodrv::systemError(err));
    TCPDRV_LOG("TcpAcceptor::process_accept(this=%p, err=%d)", static_cast<void*>(this), code);
    if (err == 0) {
        if (channel)
            handler->accept_CB(0, channel);  // the channel's reference passes to the handler
        else
            handler->accept_CB(-channelError, nullptr);
    } else if (err != ECANCELED) {
        handler->accept_CB(-code, nullptr);
    }
    // The accept issued again before the callbacks above may already have
    // completed on another worker and found accepting ended: the end is told
    // by whichever completion leaves last, as the handler may go with it.
    bool tellEnd;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        tellEnd = --callbacksRunning_ == 0 && endDue_;
        if (tellEnd) endDue_ = false;
    }
    if (tellEnd) {
        // A fixed positive code (not a clock reading): accepting ended.
        handler->accept_CB(ACCEPT_ENDED, nullptr);
        release();  // the accept's reference
    }
}

void TcpAcceptor::timerExpired(long timerId, const void*) {
    TCPDRV_LOG("TcpAcceptor::handle_time_out(this=%p,act=%p)", static_cast<void*>(this), static_cast<void*>(this));
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (timerId_ == timerId) {
            timerId_ = -1;
            // The pending accept completes aborted, which ends accepting.
            reissue_ = false;
            if (listener_) listener_->cancelRead();
        }
    }
    release();  // the timer's reference
}

int32_t TcpAcceptor::stopAccept() {
    TCPDRV_LOG("TcpAcceptor::stopAccept(this=%p)", static_cast<void*>(this));
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!valid_) return -tranzodrv::ERR_INVAL;
    stopped_ = true;
    reissue_ = false;
    // Closing aborts the pending accept, which gives the final accept_CB.
    if (listener_) listener_->close();
    return 0;
}

void TcpAcceptor::destroy() {
    TCPDRV_LOG("TcpAcceptor::destroy(this=%p)", static_cast<void*>(this));
    stopAccept();
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        valid_ = false;
    }
    release();
}

int32_t TcpAcceptor::getConnectAddr(char* buffer, size_t length) {
    sockaddr_storage local{};
    socklen_t localLength = sizeof(local);
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        int e = 0;
        if (!listener_)
            e = EBADF;
        else if (listener_->localAddress(reinterpret_cast<sockaddr*>(&local), &localLength) != 0)
            e = errno;
        if (e != 0) {
            char text[256];
            int32_t code = tranzodrv::systemError(e);
            TCPDRV_LOG(" TcpAcceptor::getConnectAddr() : get_local_addr() error - %s",
                       tranzodrv::resultText(-code, text, sizeof(text)));
            return -code;
        }
    }
    std::string host = connectHostName(reinterpret_cast<const sockaddr*>(&local));
    uint16_t port = local.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port)
                                                : ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    char text[256];
    int n = local.ss_family == AF_INET6 && host.find(':') != std::string::npos
                ? std::snprintf(text, sizeof(text), "[%s]:%u", host.c_str(), port)
                : std::snprintf(text, sizeof(text), "%s:%u", host.c_str(), port);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(text)) {
        TCPDRV_LOG(" TcpAcceptor::getConnectAddr() : addr_to_string() error - %s", "name too long");
        return -tranzodrv::ERR_INVAL;
    }
    size_t needed = static_cast<size_t>(n) + 1;
    if (!buffer || length < needed) {
        TCPDRV_LOG("TcpAcceptor::getConnectAddr() : addr_to_string() error - not enougth size %d",
                   static_cast<int>(length));
        return static_cast<int32_t>(needed);
    }
    std::memcpy(buffer, text, needed);
    return 0;
}

}  // namespace tranzoTcpDrv
