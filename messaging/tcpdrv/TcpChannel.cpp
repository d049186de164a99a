#include "messaging/tcpdrv/TcpChannel.h"

#include "messaging/driver/DeferredReleases.h"
#include "messaging/driver/DriverErrors.h"
#include "messaging/tcpdrv/HandlerNode.h"
#include "messaging/tcpdrv/TcpDriver.h"
#include "messaging/tcpdrv/TcpLog.h"
#include "base/VorLogger.h"

#include <arpa/inet.h>
#include <log4cxx/logger.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <new>
#include <optional>

namespace tranzoTcpDrv {

namespace {

VOR_LOGGER(tlsLogger, "messaging.tls")

enum OptionIndex { OPT_SEND_BUFFER = 0, OPT_RECV_BUFFER = 1, OPT_KEEP_ALIVE = 2, OPT_NODELAY = 3 };

const char* const kOptionNames[4] = {"TCP_SEND_BUFFER_SIZE", "TCP_RECV_BUFFER_SIZE", "TCP_KEEP_ALIVE_TIME",
                                     "TCP_NODELAY"};

// A decimal number (optional sign, digits, nothing else), clamped to 32 bits.
bool parseDecimal(const char* text, int32_t& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0') return false;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    out = static_cast<int32_t>(v);
    return true;
}

int32_t failureCode(int err) {
    int32_t code = tranzodrv::systemError(err);
    return code > 0 ? -code : -1;
}

// Asks for the lines of a queued batch's bytes ahead of its write, as many
// as one write call takes: the senders wrote them on their own processors,
// and the kernel's copy would otherwise miss on each line in turn, where
// these requests bring many over at once.
void fetchAhead(const std::vector<iovec>& pieces) {
    const size_t LINE = 64;
    const size_t MOST = MAX_TRANSFER;
    size_t asked = 0;
    for (const iovec& piece : pieces) {
        const char* bytes = static_cast<const char*>(piece.iov_base);
        for (size_t at = 0; at < piece.iov_len && asked < MOST; at += LINE, asked += LINE)
            __builtin_prefetch(bytes + at, 0, 2);
        if (asked >= MOST) return;
    }
}

// Adds a message's pieces; false when memory ran out (nothing added).
// The list grows by doubling: a queue behind a long write takes thousands of
// messages, and growing it by each message's own pieces copied the whole
// list at every send.
bool appendPieces(std::vector<iovec>& to, int32_t count, const char* const buffers[], const size_t lengths[]) {
    const size_t needed = to.size() + static_cast<size_t>(count);
    if (needed > to.capacity()) {
        try {
            to.reserve(std::max(needed, 2 * to.capacity()));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    for (int32_t i = 0; i < count; ++i) to.push_back({const_cast<char*>(buffers[i]), buffers[i] ? lengths[i] : 0});
    return true;
}

}  // namespace

TcpChannel::TcpChannel(TcpDriver* driver, int32_t accepted) : driver_(driver), accepted_(accepted) {
    TCPDRV_LOG("TcpChannel::TcpChannel(): channel=%p", static_cast<void*>(this));
}

TcpChannel::~TcpChannel() {
    TCPDRV_LOG("TcpChannel::~TcpChannel(): channel=%p", static_cast<void*>(this));
    aio::AsyncSocket* s = socket_.load();
    if (s) {
        s->close();
        if (s->decRef() == 0) delete s;
    }
}

int32_t TcpChannel::reference() {
    int32_t count = refs_.fetch_add(1, std::memory_order_relaxed) + 1;
    TCPDRV_LOG("TcpChannel::reference(): channel=%p , cnt=%d", static_cast<void*>(this), count);
    return count;
}

int32_t TcpChannel::release() {
    int32_t count = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    TCPDRV_LOG("TcpChannel::release(): channel=%p , cnt=%d", static_cast<void*>(this), count);
    if (count < 1) delete this;
    return count;
}

bool TcpChannel::sendLockFree() {
    if (!sendLock_.try_lock()) return false;
    sendLock_.unlock();
    return true;
}

bool TcpChannel::isOpen() const {
    aio::AsyncSocket* s = socket_.load(std::memory_order_acquire);
    return s && s->isOpen();
}

int TcpChannel::handle() const {
    aio::AsyncSocket* s = socket_.load(std::memory_order_acquire);
    return s ? s->descriptor() : -1;
}

int TcpChannel::open(int fd) {
    int err = 0;
    aio::AsyncSocket* s = aio::AsyncSocket::create(driver_->engine(), fd, err);
    if (!s) return err;
    return open(s);
}

int TcpChannel::open(aio::AsyncSocket* s, const std::string& peerHost) {
    {
        std::lock_guard<std::mutex> guard(openLock_);
        if (destroyed_ || socket_.load() != nullptr) {
            s->close();
            if (s->decRef() == 0) delete s;
            return ECANCELED;
        }
        socket_.store(s, std::memory_order_release);
    }
    int on = 1;
    if (s->setOption(SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on)) != 0)
        TCPDRV_LOG("TcpChannel::open() : SO_KEEPALIVE - error, errno #%d", errno);
    char size[16];
    std::snprintf(size, sizeof(size), "%d", DEFAULT_BUFFER_SIZE);
    const DriverSettings& settings = driver_->settings();
    // Linux departure (linux-platform.md, Network): the default of 65535
    // bytes is a floor. Linux's auto-tuned socket buffers start above it and
    // grow with the connection, while setting a size locks the buffer and
    // limits the TCP window to about half of it. So the default only records
    // its text; a size from TRANZODRV_TCP_*_BUFFER_SIZE (or a later option
    // call) is applied as given.
    if (settings.sendBufferSet)
        option("TCP_SEND_BUFFER_SIZE", size);
    else
        storeOption(OPT_SEND_BUFFER, size);
    if (settings.recvBufferSet)
        option("TCP_RECV_BUFFER_SIZE", size);
    else
        storeOption(OPT_RECV_BUFFER, size);
    option("TCP_NODELAY", "1");
    if (settings.keepAliveSet) option("TCP_KEEP_ALIVE_TIME", settings.keepAliveText);
    int err = driver_->startStream(s, accepted_ != 0, peerHost);
    if (err != 0) {
        TCPDRV_LOG("TcpChannel::open() : stream error #%d", err);
        s->close();
    }
    return err;
}

void TcpChannel::destroy() {
    TCPDRV_LOG("TcpChannel::destroy(): channel=%p", static_cast<void*>(this));
    {
        std::lock_guard<std::mutex> guard(openLock_);
        destroyed_ = true;
    }
    closeChannel(0);
    release();
}

void TcpChannel::closeSocket() {
    aio::AsyncSocket* s = socket_.load(std::memory_order_acquire);
    if (s) s->close();
}

void TcpChannel::closeChannel(int32_t err) {
    TCPDRV_LOG("TcpChannel::closeChannel(): this=%p, err=%d ENTER", static_cast<void*>(this), err);
    // Closing aborts the write in flight: its completion fails the batch and
    // then every queued message, in send order, on a worker thread. Marked
    // closed before the socket closes, so that a write that then fails is
    // known for the close's doing.
    IoNode* orphans = nullptr;
    int32_t code;
    {
        std::lock_guard<tranzo::BriefSpinMutex> guard(sendLock_);
        if (!sendClosed_) {
            sendClosed_ = true;
            closeCode_ = (err == 0 || err == -1) ? tranzodrv::ERR_ABORTED : (err < 0 ? -err : err);
        }
        code = closeCode_;
        // Nothing in flight means nothing queued; taken for safety only.
        if (!sendBusy_) orphans = dropQueue();
    }
    closeSocket();
    // Callbacks only after the send lock is released.
    if (orphans) completeList(orphans, -code);
    TCPDRV_LOG("TcpChannel::closeChannel(): this=%p, err=%d EXIT", static_cast<void*>(this), err);
}

void TcpChannel::logStreamFailure(const char* where) {
    aio::AsyncSocket* s = socket_.load(std::memory_order_acquire);
    if (!s) return;
    std::string failure = s->tlsFailure();
    if (!failure.empty()) TCPDRV_LOG("%s: this=%p, SSL error - %s", where, static_cast<void*>(this), failure.c_str());
    // A refused handshake is the administrator's business: once per
    // connection, with the peer and OpenSSL's reason, on whichever side.
    const std::string refused = s->tlsHandshakeFailure();
    if (refused.empty() || handshakeRefusalLogged_.exchange(true)) return;
    sockaddr_in local{}, remote{};
    char address[INET_ADDRSTRLEN] = "?";
    int port = 0;
    if (getAddresses(local, remote) == 0) {
        inet_ntop(AF_INET, &remote.sin_addr, address, sizeof address);
        port = ntohs(remote.sin_port);
    }
    LOG4CXX_WARN(tlsLogger(), "The TLS handshake with " << address << ":" << port << " failed: " << refused);
}

void TcpChannel::completeList(IoNode* list, int32_t code) {
    // The messages' references go together once every callback of the batch
    // ran. A message alone gives them up as its callback ends: a scope would
    // only add its look-ups and its pass at the end.
    std::optional<tranzo::DeferredReleases> releases;
    if (list && list->next) releases.emplace();
    while (list) {
        IoNode* node = list;
        list = node->next;
        // The nodes and what their acts point to were made on the senders'
        // threads: the next message's lines come over while this one's
        // callback runs, not when the walk reaches them.
        if (list) {
            __builtin_prefetch(list->next);
            __builtin_prefetch(list->act);
        }
        node->handler->send_CB(node->act, code, this);
        delete node;
    }
}

int32_t TcpChannel::startNodeTimer(IoNode* node) {
    if (!node->timer) return 0;
    reference();
    int32_t r = node->timer->start(driver_->engine(), this, reinterpret_cast<const void*>(node->seq));
    if (r < 0) {
        TCPDRV_LOG("Timer::start() : schedule_timer() errno #%d", -r);
        release();
    }
    return r;
}

void TcpChannel::stopNodeTimer(IoNode* node) {
    if (node->timer && node->timer->stop(driver_->engine())) release();
}

int32_t TcpChannel::send(int32_t count, const char* const buffers[], const size_t lengths[],
                         tranzodrv::Handler* handler, int32_t timeoutMs, void* act) {
    if (count < 1 || !buffers || !lengths || !buffers[0] || lengths[0] == 0) {
        TCPDRV_LOG("TcpChannel::send() : error - message NULL");
        return -tranzodrv::ERR_INVAL;
    }
    if (!isOpen()) {
        TCPDRV_LOG("TcpChannel::send() : debug - Channel already disconnected, return EBADF");
        return -tranzodrv::ERR_BADF;
    }
    size_t total = 0;
    for (int32_t i = 0; i < count; ++i) total += buffers[i] ? lengths[i] : 0;
    IoNode* node = new (std::nothrow) IoNode(this, handler, count, total, timeoutMs, act);
    if (!node) {
        errno = ENOMEM;
        return -tranzodrv::ERR_NOMEM;
    }
    IoNode* mine = nullptr;
    bool deferred = false;
    bool noMemory = false;
    const bool outsideEngine = !driver_->engine()->isWorkerThread();
    {
        std::lock_guard<tranzo::BriefSpinMutex> guard(sendLock_);
        if (!sendClosed_) {
            // While a burst goes on, a caller outside the engine leaves the
            // write to a worker and goes on making messages, which queue
            // behind it and go out together.
            deferred = !sendBusy_ && streaming_ && outsideEngine;
            if (sendBusy_ || deferred) {
                // A batch is in flight: wait in the queue, in send order.
                noMemory = !appendPieces(queueIov_, count, buffers, lengths);
                if (!noMemory) {
                    if (queueTail_)
                        queueTail_->next = node;
                    else
                        queueHead_ = node;
                    queueTail_ = node;
                    ++queuedMessages_;
                    queuedBytes_ += node->total();
                    if (!deferred) return 0;
                }
            }
            if (!noMemory) {
                sendBusy_ = true;
                reference();  // the busy send side's, for all its messages (afterBatch gives it back)
                if (!deferred) {
                    current_ = node;
                    mine = node;
                }
            }
        }
    }
    if (noMemory) {
        delete node;
        errno = ENOMEM;
        return -tranzodrv::ERR_NOMEM;
    }
    if (deferred) {
        reference();
        driver_->engine()->postTask(this, 0);
        return 0;
    }
    if (!mine) {
        TCPDRV_LOG("TcpChannel::send() : debug - Channel already disconnected, return EBADF");
        delete node;
        return -tranzodrv::ERR_BADF;
    }
    // This thread owns the send side until the write has started.
    batchIov_.clear();
    int32_t r = appendPieces(batchIov_, count, buffers, lengths) ? sendCurrent(mine, 1, total) : -tranzodrv::ERR_NOMEM;
    if (r == 0) return 0;
    {
        std::lock_guard<tranzo::BriefSpinMutex> guard(sendLock_);
        current_ = nullptr;
    }
    delete mine;
    // Messages that other threads queued meanwhile still get their
    // callbacks: the send side resumes on a worker.
    reference();
    driver_->engine()->postTask(this, 0);
    return r;
}

void TcpChannel::runTask(intptr_t) {
    afterBatch();
    release();
}

IoNode* TcpChannel::dropQueue() {
    IoNode* head = queueHead_;
    queueHead_ = queueTail_ = nullptr;
    queuedMessages_ = 0;
    queuedBytes_ = 0;
    queueIov_.clear();
    return head;
}

int32_t TcpChannel::sendCurrent(IoNode* batch, size_t messages, size_t bytes) {
    int32_t r = startNodeTimer(batch);
    if (r < 0) {
        char text[256];
        TCPDRV_LOG("TcpChannel::sendCurrent() : startTimer() error - %s",
                   tranzodrv::resultText(r, text, sizeof(text)));
        closeChannel(-r);
        return -1;
    }
    aio::AsyncSocket* s = socket_.load(std::memory_order_acquire);
    int e = s ? s->write(batchIov_.data(), static_cast<int>(batchIov_.size()), this) : EBADF;
    if (e != 0) {
        stopNodeTimer(batch);
        return failureCode(e);
    }
    TCPDRV_LOG("TcpChannel::sendCurrent(): this=%p, batch of %zu messages, %zu bytes", static_cast<void*>(this),
               messages, bytes);
    // A cancel that came after the batch was taken and before its write
    // started found no write to end; left for the batch's end, it would wait
    // for good on a peer that never reads. It ends the write now.
    bool cancelled;
    {
        std::lock_guard<tranzo::BriefSpinMutex> guard(sendLock_);
        cancelled = cancelRequested_;
    }
    if (cancelled) s->cancelWrite();
    return 0;
}

void TcpChannel::writeDone(aio::AsyncSocket*, int err, size_t) {
    // The busy send side's reference keeps the channel while the batch's
    // nodes go; afterBatch gives it back last, so nothing of the channel is
    // used after it.
    IoNode* batch;
    {
        std::lock_guard<tranzo::BriefSpinMutex> guard(sendLock_);
        batch = current_;
        current_ = nullptr;  // still busy: the callbacks are being delivered
    }
    if (batch) {
        stopNodeTimer(batch);
        if (err != 0) {
            int32_t code = err == ECANCELED              ? tranzodrv::ERR_ABORTED
                           : err == aio::END_OF_STREAM ? tranzodrv::ERR_NOTCONN  // a TLS peer closed
                                                       : tranzodrv::systemError(err);
            code = closeCodeOr(code);
            TCPDRV_LOG("TcpChannel::process_write(): this=%p, error #%d", static_cast<void*>(this), code);
            logStreamFailure("TcpChannel::process_write()");
            completeList(batch, -code);
            closeChannel(code);
        } else {
            completeList(batch, 0);
        }
        afterBatch();
    }
}

void TcpChannel::afterBatch() {
    for (;;) {
        IoNode* fail = nullptr;
        IoNode* batch = nullptr;
        size_t messages = 0;
        size_t bytes = 0;
        int32_t code = 0;
        bool cancel = false;
        bool idle = false;
        {
            std::lock_guard<tranzo::BriefSpinMutex> guard(sendLock_);
            current_ = nullptr;
            if (cancelRequested_ && !sendClosed_) cancel = true;
            if (sendClosed_ || cancelRequested_ || !isOpen()) {
                fail = dropQueue();
                sendBusy_ = false;
                idle = true;
                cancelRequested_ = false;
                code = sendClosed_ ? closeCode_ : tranzodrv::ERR_ABORTED;
            } else if (queueHead_) {
                // The next batch: whole messages while below MAX_TRANSFER.
                // Usually that is the whole queue, its nodes and pieces taken
                // without walking them (or reading its tail, when the whole
                // queue is below the limit): the senders wait for this lock
                // meanwhile, and each node is a miss in this thread's cache.
                batch = queueHead_;
                IoNode* last = queueTail_;
                size_t pieces = queueIov_.size();
                messages = queuedMessages_;
                bytes = queuedBytes_;
                if (queuedBytes_ >= MAX_TRANSFER && queuedBytes_ - queueTail_->total() >= MAX_TRANSFER) {
                    last = batch;
                    messages = 1;
                    bytes = last->total();
                    pieces = static_cast<size_t>(last->pieces());
                    while (last->next && bytes < MAX_TRANSFER) {
                        last = last->next;
                        ++messages;
                        bytes += last->total();
                        pieces += static_cast<size_t>(last->pieces());
                    }
                }
                // The rest of the queue keeps its pieces; should that take
                // memory that is not there, the batch is the whole queue.
                bool whole = last == queueTail_;
                if (!whole) {
                    try {
                        batchIov_.assign(queueIov_.begin(), queueIov_.begin() + static_cast<std::ptrdiff_t>(pieces));
                        queueIov_.erase(queueIov_.begin(), queueIov_.begin() + static_cast<std::ptrdiff_t>(pieces));
                        queueHead_ = last->next;
                        queuedMessages_ -= messages;
                        queuedBytes_ -= bytes;
                        last->next = nullptr;
                    } catch (const std::bad_alloc&) {
                        whole = true;
                    }
                }
                if (whole) {
                    batchIov_.swap(queueIov_);
                    dropQueue();
                }
                current_ = batch;
                // Messages queued behind a write: a burst, until a batch finds one alone.
                streaming_ = batch->next != nullptr;
            } else {
                sendBusy_ = false;
                idle = true;
            }
        }
        if (cancel) closeChannel(tranzodrv::ERR_ABORTED);
        if (fail) completeList(fail, -code);
        // The caller (a completion or a task) holds a reference of its own.
        if (idle) release();
        if (!batch) return;
        fetchAhead(batchIov_);
        int32_t r = sendCurrent(batch, messages, bytes);
        if (r == 0) return;
        r = -closeCodeOr(r < 0 ? -r : tranzodrv::ERR_ABORTED);
        {
            std::lock_guard<tranzo::BriefSpinMutex> guard(sendLock_);
            current_ = nullptr;
        }
        completeList(batch, r);
    }
}

int32_t TcpChannel::closeCodeOr(int32_t code) {
    std::lock_guard<tranzo::BriefSpinMutex> guard(sendLock_);
    return sendClosed_ ? closeCode_ : code;
}

int32_t TcpChannel::cancelSend(void* act) {
    if (!act) return -tranzodrv::ERR_INVAL;
    if (!isOpen()) {
        TCPDRV_LOG("TcpChannel::cancelSend() : debug - Channel already disconnected, return EBADF");
        return -tranzodrv::ERR_BADF;
    }
    {
        std::lock_guard<tranzo::BriefSpinMutex> guard(sendLock_);
        if (!sendBusy_) return 1;  // nothing pending
        // Asked for before the write is looked at: a write that a worker
        // starts from here on finds it (sendCurrent ends it), one started
        // before is ended below, and between two batches the queue is failed
        // when the current step ends.
        cancelRequested_ = true;
    }
    aio::AsyncSocket* s = socket_.load(std::memory_order_acquire);
    if (s) s->cancelWrite();
    return 0;
}

int32_t TcpChannel::receive(char* buffer, size_t length, tranzodrv::Handler* handler, int32_t timeoutMs) {
    return startReceive(buffer, length, true, handler, timeoutMs);
}

int32_t TcpChannel::receiveAvailable(char* buffer, size_t length, tranzodrv::Handler* handler, int32_t timeoutMs) {
    return startReceive(buffer, length, false, handler, timeoutMs);
}

int32_t TcpChannel::startReceive(char* buffer, size_t length, bool exact, tranzodrv::Handler* handler,
                                 int32_t timeoutMs) {
    if (!isOpen()) {
        TCPDRV_LOG("TcpChannel::receive() : debug - Channel already disconnected, return EBADF");
        return -tranzodrv::ERR_BADF;
    }
    if (!buffer || length == 0) return -tranzodrv::ERR_INVAL;
    IoNode* node = new (std::nothrow) IoNode(this, handler, buffer, length, timeoutMs);
    if (!node) {
        errno = ENOMEM;
        return -tranzodrv::ERR_NOMEM;
    }
    int32_t result = 0;
    {
        std::lock_guard<tranzo::FutexMutex> guard(recvLock_);
        if (currentRecv_) {
            TCPDRV_LOG("TcpChannel::receive() : debug - not allowed multiple calls, return EBADF ");
            result = -tranzodrv::ERR_BADF;
        } else {
            currentRecv_ = node;
            currentRecvExact_ = exact;
            int32_t r = startNodeTimer(node);
            if (r < 0) {
                char text[256];
                TCPDRV_LOG("TcpChannel::receive() : startTimer() error - %s",
                           tranzodrv::resultText(r, text, sizeof(text)));
                currentRecv_ = nullptr;
                result = -1;
            } else {
                aio::AsyncSocket* s = socket_.load(std::memory_order_acquire);
                int e = s->read(buffer, length, exact, this);
                if (e != 0) {
                    stopNodeTimer(node);
                    currentRecv_ = nullptr;
                    result = failureCode(e);
                } else {
                    node = nullptr;
                }
            }
        }
    }
    delete node;
    return result;
}

void TcpChannel::readDone(aio::AsyncSocket*, int err, size_t bytes) {
    IoNode* node;
    bool exact;
    {
        std::lock_guard<tranzo::FutexMutex> guard(recvLock_);
        node = currentRecv_;
        currentRecv_ = nullptr;
        exact = currentRecvExact_;
    }
    if (!node) return;
    stopNodeTimer(node);
    if (err == 0 && (exact ? bytes == node->length : bytes > 0 && bytes <= node->length)) {
        node->handler->receive_CB(0, node->buffer, bytes, this);
    } else {
        int32_t code;
        if (err == aio::END_OF_STREAM || err == 0)
            code = tranzodrv::ERR_NOTCONN;  // the peer closed the connection
        else if (err == ECANCELED)
            code = tranzodrv::ERR_ABORTED;
        else
            code = tranzodrv::systemError(err);
        TCPDRV_LOG("TcpChannel::process_read(): this=%p, error #%d after %zu of %zu bytes", static_cast<void*>(this),
                   code, bytes, node->length);
        logStreamFailure("TcpChannel::process_read()");
        // Closed before the callback, so the handler sees a closed channel;
        // the write in flight ends with -995.
        closeSocket();
        node->handler->receive_CB(-code, node->buffer, node->length, this);
    }
    delete node;  // may delete the channel: nothing of it is used afterwards
}

int32_t TcpChannel::cancelReceive() {
    if (!isOpen()) {
        TCPDRV_LOG("TcpChannel::cancelReceive() : debug - Channel already disconnected, return EBADF");
        return -tranzodrv::ERR_BADF;
    }
    std::lock_guard<tranzo::FutexMutex> guard(recvLock_);
    if (!currentRecv_) {
        TCPDRV_LOG("TcpChannel::cancelReceive() : debug - no current receive started, return EBADF");
        return -tranzodrv::ERR_BADF;
    }
    aio::AsyncSocket* s = socket_.load(std::memory_order_acquire);
    s->cancelRead();  // false: the read completed already and its callback comes
    return 0;
}

void TcpChannel::timerExpired(long, const void* act) {
    uint64_t seq = reinterpret_cast<uint64_t>(act);
    bool current = false;
    {
        std::lock_guard<tranzo::FutexMutex> guard(recvLock_);
        current = currentRecv_ && currentRecv_->seq == seq;
    }
    if (!current) {
        std::lock_guard<tranzo::BriefSpinMutex> guard(sendLock_);
        current = current_ && current_->seq == seq;
    }
    if (current) {
        TCPDRV_LOG("TcpChannel::handle_time_out(): this=%p - cancel pending read and write", static_cast<void*>(this));
        aio::AsyncSocket* s = socket_.load(std::memory_order_acquire);
        if (s) {
            s->cancelRead();
            s->cancelWrite();
        }
    }
    release();  // the timer's reference
}

const char* TcpChannel::getOption(const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(name, kOptionNames[i]) == 0) return optionText_[i];
    return nullptr;
}

int32_t TcpChannel::getAddresses(sockaddr_in& local, sockaddr_in& remote) {
    aio::AsyncSocket* s = socket_.load(std::memory_order_acquire);
    if (!s) return -EBADF;
    socklen_t localLength = sizeof local;
    socklen_t remoteLength = sizeof remote;
    if (s->localAddress(reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        s->peerAddress(reinterpret_cast<sockaddr*>(&remote), &remoteLength) != 0)
        return -errno;
    if (local.sin_family != AF_INET || remote.sin_family != AF_INET) return -EAFNOSUPPORT;
    return 0;
}

bool TcpChannel::option(const char* name, const char* value) {
    if (!name || !*name) return false;
    int index = -1;
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(name, kOptionNames[i]) == 0) index = i;
    if (index < 0) {
        TCPDRV_LOG("TcpChannel::option() : ERROR setting to unknown option %s", name);
        return false;
    }
    if (!value) value = "";
    const DriverSettings& settings = driver_->settings();
    aio::AsyncSocket* s = socket_.load(std::memory_order_acquire);
    const char* stored = value;
    int32_t number = 0;
    bool numeric = parseDecimal(value, number);

    switch (index) {
    case OPT_SEND_BUFFER:
    case OPT_RECV_BUFFER: {
        bool send = index == OPT_SEND_BUFFER;
        const char* label = send ? "SEND_BUFFER_SIZE" : "RECV_BUFFER_SIZE";
        int32_t size = numeric ? number : 0;
        if (send ? settings.sendBufferSet : settings.recvBufferSet)
            size = send ? settings.sendBuffer : settings.recvBuffer;
        if (size < DEFAULT_BUFFER_SIZE) {
            TCPDRV_LOG("TcpChannel::option() : %s - error setting to value %s, errno #%d", label, value, EINVAL);
            return false;
        }
        if (!s || s->setOption(SOL_SOCKET, send ? SO_SNDBUF : SO_RCVBUF, &size, sizeof(size)) != 0) {
            int e = s ? errno : EBADF;
            TCPDRV_LOG("TcpChannel::option() : %s - error setting to value %s, errno #%d", label, value, e);
            return false;
        }
        break;
    }
    case OPT_NODELAY: {
        int32_t flag = numeric ? number : -1;
        if (settings.noDelaySet) flag = settings.noDelay;
        if (flag != 0 && flag != 1) {
            TCPDRV_LOG("TcpChannel::option() : TCP_NODELAY - error setting to value %s, errno #%d", value, EINVAL);
            return false;
        }
        int on = flag;
        if (!s || s->setOption(IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) != 0) {
            int e = s ? errno : EBADF;
            TCPDRV_LOG("TcpChannel::option() : TCP_NODELAY - error setting to value %s, errno #%d", value, e);
            return false;
        }
        break;
    }
    case OPT_KEEP_ALIVE: {
        int32_t seconds = numeric ? number : 0;
        if (settings.keepAliveAcceptable) {
            seconds = settings.keepAliveSeconds;
            stored = settings.keepAliveText;
        }
        if (seconds < 180) {
            TCPDRV_LOG("TcpChannel::option() : KEEPALIVE_TIME - error setting to wrong value %s", value);
            return false;
        }
        // Keep-alive on, idle time in seconds, one probe a second (the
        // Windows control took milliseconds: seconds x 1000 and 1000).
        int on = 1, idle = seconds, interval = 1;
        if (!s || s->setOption(SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on)) != 0 ||
            s->setOption(IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof(idle)) != 0 ||
            s->setOption(IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof(interval)) != 0) {
            int e = s ? errno : EBADF;
            TCPDRV_LOG("TcpChannel::option() : setsockopt(TCP_KEEPIDLE) returns error #%d", e);
            return false;
        }
        break;
    }
    }
    storeOption(index, stored);
    return true;
}

void TcpChannel::storeOption(int index, const char* text) {
    std::lock_guard<std::mutex> guard(optionLock_);
    std::snprintf(optionText_[index], sizeof(optionText_[index]), "%s", text);
}

}  // namespace tranzoTcpDrv
