/*
 * Terminates TLS for accepted sockets and relays the plain bytes over a socket pair, on one epoll
 * thread. wrap queues a Link under lock_ and wakes the loop; takeNew then moves it into links_ and
 * bySocket_, which belong to the loop thread alone, or to stop once that thread is joined. An
 * event runs pump, which does the handshake and moves bytes, then watch, which sets the epoll
 * interest from the state pump left. pump only marks a link broken; its caller must then call end,
 * which takes the link out of the maps and closes its sockets.
 */
#include "servers/lum/admin/LumAdminTlsBridge.h"

#include "common/net/TlsPolicy.h"
#include "servers/lum/admin/EpollWakeup.h"
#include "servers/lum/admin/LumAdminConnectionGate.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {
VOR_LOGGER(lumAdminTlsBridgeLogger, "lum.adminManager.LumAdminTlsBridge")

typedef std::chrono::steady_clock Clock;

const int LUM_ADMIN_TLS_BRIDGE_CHECK_INTERVAL_MS = 100;
// A TLS record carries at most 16384 bytes of plain text, so one read of this size can take a
// whole record.
const size_t PIECE = 16 * 1024;
// Bytes held for a side that does not take them yet; beyond this the other
// side is no longer read, so a slow reader holds little memory.
const size_t HELD_LIMIT = 256 * 1024;

std::atomic<LumAdminTlsBridge*> g_active{nullptr};

// Empties the calling thread's OpenSSL error queue, oldest entry first: two entries give "a; b"
// and an empty queue gives "no detail".
std::string sslErrors() {
    std::string text;
    char line[256];
    while (unsigned long code = ERR_get_error()) {
        ERR_error_string_n(code, line, sizeof line);
        if (!text.empty()) text += "; ";
        text += line;
    }
    return text.empty() ? "no detail" : text;
}

void lumAdminTlsBridgeSetNonBlocking(int socket) {
    const int flags = fcntl(socket, F_GETFL);
    if (flags >= 0) fcntl(socket, F_SETFL, flags | O_NONBLOCK);
}
}  // namespace

// One relayed connection. The tls and local descriptors are closed by end; given belongs to the
// connection loop and is kept only as the key into peers_.
struct LumAdminTlsBridge::Link {
    uint64_t id = 0;
    int tls = -1;    // the peer's TCP socket
    int local = -1;  // the bridge's end of the pair
    int given = -1;  // the loop's end
    SSL* ssl = nullptr;
    bool handshaking = true;
    bool firstByteSeen = false;
    Clock::time_point handshakeBy{};
    std::string toLocal;  // read from the peer, not yet given to the loop
    std::string toTls;    // from the loop, not yet sent to the peer
    bool tlsEnded = false;
    bool localEnded = false;
    bool localShut = false;
    // What OpenSSL last asked for. A read may need the socket writable and a write may need it
    // readable, so watch goes by these flags as well as by the buffers.
    bool tlsWantsRead = false;
    bool tlsWantsWrite = false;
    bool broken = false;
};

LumAdminTlsBridge::LumAdminTlsBridge(const std::string& certificate, const std::string& privateKey,
                                     std::chrono::milliseconds handshakeTime, LumAdminConnectionGate& gate)
    : handshakeTime_(handshakeTime), gate_(gate) {
    context_ = SSL_CTX_new(TLS_server_method());
    if (!context_) throw std::runtime_error("no TLS context: " + sslErrors());
    // Partial writes let SSL_write report the part it sent, which pump erases from toTls. The
    // moving buffer mode is needed because an append may reallocate toTls between a refused write
    // and its retry, which OpenSSL otherwise rejects.
    SSL_CTX_set_mode(context_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // A certificate out of its validity would be refused by every tool
    // that checks it: the director says so at start instead.
    std::string reason;
    if (!tlspolicy::restrictToForwardSecrecy(context_) ||
        SSL_CTX_use_certificate_chain_file(context_, certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context_, privateKey.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context_) != 1)
        reason = sslErrors();
    else
        reason = tlspolicy::certificateValidityProblem(context_);
    // The destructor does not run for an object whose constructor throws, so the context is freed
    // here.
    if (!reason.empty()) {
        SSL_CTX_free(context_);
        context_ = nullptr;
        throw std::runtime_error("the certificate " + certificate + " and key " + privateKey +
                                 " cannot be used: " + reason);
    }
}

LumAdminTlsBridge::~LumAdminTlsBridge() {
    stop();
    if (context_) SSL_CTX_free(context_);
}

LumAdminTlsBridge* LumAdminTlsBridge::active() { return g_active.load(); }

bool LumAdminTlsBridge::start() {
    // A peer that goes away mid-write must not end the director.
    struct sigaction current {};
    // SSL_write has no MSG_NOSIGNAL, so the signal itself must be ignored; a handler the process
    // has already set is left alone.
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
    if (!lum::openEpollWithWakeup(epoll_, wakeup_)) return false;
    // Set before the thread exists, or run could find it false and return at once.
    running_ = true;
    if (!lum::startLoopThread(thread_, [this] { run(); })) {
        running_ = false;
        return false;
    }
    g_active = this;
    return true;
}

void LumAdminTlsBridge::stop() {
    if (!thread_.joinable()) return;
    g_active = nullptr;
    running_ = false;
    lum::wake(wakeup_);
    thread_.join();
    // Answers the loop wrote before its own stop still reach their peers,
    // within a short bound.
    takeNew();
    // With the thread joined, this thread may use links_ and bySocket_ and drives serveOnce itself
    // for up to two seconds; links still open after that are ended with whatever they hold.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
    while (!links_.empty() && Clock::now() < deadline) serveOnce(20);
    while (!links_.empty()) end(links_.begin()->first);
    ::close(epoll_);
    ::close(wakeup_);
    epoll_ = wakeup_ = -1;
}

int LumAdminTlsBridge::wrap(int tlsSocket) {
    int pair[2];
    SSL* ssl = SSL_new(context_);
    if (!ssl || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        LOG4CXX_WARN(lumAdminTlsBridgeLogger(), "LumAdminTlsBridge: no room for a TLS connection: " << std::strerror(errno));
        if (ssl) SSL_free(ssl);
        gate_.close(tlsSocket);
        return -1;
    }
    lumAdminTlsBridgeSetNonBlocking(tlsSocket);
    lumAdminTlsBridgeSetNonBlocking(pair[0]);
    SSL_set_fd(ssl, tlsSocket);
    std::unique_ptr<Link> link(new Link);
    link->tls = tlsSocket;
    link->local = pair[0];
    link->given = pair[1];
    link->ssl = ssl;
    link->handshakeBy = Clock::now() + handshakeTime_;
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    {
        // The peer entry is in place before the descriptor is returned, so peerOf can answer for
        // it from the first moment. When getpeername fails no entry is made and peerOf answers
        // false.
        std::lock_guard<std::mutex> guard(lock_);
        link->id = ++nextId_;
        if (getpeername(tlsSocket, reinterpret_cast<sockaddr*>(&peer), &length) == 0)
            peers_[pair[1]] = std::make_pair(link->id, peer);
        new_.push_back(std::move(link));
    }
    ++live_;
    lum::wake(wakeup_);
    return pair[1];
}

bool LumAdminTlsBridge::peerOf(int localEnd, sockaddr_in& peer) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = peers_.find(localEnd);
    if (found == peers_.end()) return false;
    peer = found->second.second;
    return true;
}

void LumAdminTlsBridge::run() {
    while (running_) serveOnce(LUM_ADMIN_TLS_BRIDGE_CHECK_INTERVAL_MS);
}

void LumAdminTlsBridge::serveOnce(int waitMs) {
    epoll_event events[128];
    const int count = epoll_wait(epoll_, events, 128, waitMs);
    for (int i = 0; i < count; ++i) {
        const int socket = events[i].data.fd;
        if (socket == wakeup_) {
            uint64_t ignored;
            (void)!::read(wakeup_, &ignored, sizeof ignored);
            takeNew();
            continue;
        }
        auto found = bySocket_.find(socket);
        // Both sockets of a link can be in one batch: if the first event ended the link, the
        // second finds nothing here and is skipped.
        if (found == bySocket_.end()) continue;
        Link& link = *found->second;
        pump(link);
        if (link.broken)
            end(link.tls);
        else
            watch(link);
    }
    closeLate();
}

void LumAdminTlsBridge::takeNew() {
    std::vector<std::unique_ptr<Link>> arrived;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Swapping keeps the lock short, so wrap does not wait while handshakes and transfers run
        // below.
        arrived.swap(new_);
    }
    for (std::unique_ptr<Link>& owned : arrived) {
        Link* link = owned.get();
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = link->tls;
        const bool added = epoll_ctl(epoll_, EPOLL_CTL_ADD, link->tls, &event) == 0;
        event.data.fd = link->local;
        const bool addedLocal = added && epoll_ctl(epoll_, EPOLL_CTL_ADD, link->local, &event) == 0;
        const int tls = link->tls;
        // The link enters both maps even when epoll refused a socket, because end finds it through
        // links_ and does the cleanup.
        bySocket_[tls] = link;
        bySocket_[link->local] = link;
        links_[tls] = std::move(owned);
        if (!addedLocal) {
            end(tls);
            continue;
        }
        pump(*link);
        if (link->broken)
            end(tls);
        else
            watch(*link);
    }
}

// A client that speaks plain HTTP to the TLS port is told so in plain HTTP
// (a TLS connection starts with a handshake record, 0x16). False while the
// first byte has not come, or when the connection ends here.
bool LumAdminTlsBridge::answerPlainHttp(Link& link) {
    unsigned char first = 0;
    // MSG_PEEK leaves the byte in the socket, where SSL_accept must still find it.
    const ssize_t got = ::recv(link.tls, &first, 1, MSG_PEEK);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        link.tlsWantsRead = true;
        return false;
    }
    if (got <= 0) {
        link.broken = true;
        return false;
    }
    link.firstByteSeen = true;
    // A plain "GET" starts with 0x47 and so goes on to the error answer.
    if (first == 0x16) return true;
    // As a SOAP fault, so that a tool prints the text.
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><SOAP-ENV:Fault>"
        "<faultcode>SOAP-ENV:Client</faultcode><faultstring>The administration port speaks TLS only; use https "
        "(set KELO_ADMIN_TLS with CAFILE=&lt;the CA of the director's certificate&gt;)</faultstring>"
        "</SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    const std::string answer = "HTTP/1.1 400 Bad Request\r\nContent-Type: text/xml; charset=utf-8\r\n"
                               "Connection: close\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n" + body;
    (void)!::send(link.tls, answer.data(), answer.size(), MSG_NOSIGNAL);
    ::shutdown(link.tls, SHUT_WR);
    link.broken = true;
    return false;
}

// Moves what each side can take now, until nothing moves.
void LumAdminTlsBridge::pump(Link& link) {
    if (link.handshaking && !link.firstByteSeen && !answerPlainHttp(link)) return;
    if (link.handshaking) {
        const int done = SSL_accept(link.ssl);
        link.tlsWantsRead = link.tlsWantsWrite = false;
        if (done != 1) {
            const int error = SSL_get_error(link.ssl, done);
            if (error == SSL_ERROR_WANT_READ) {
                link.tlsWantsRead = true;
            } else if (error == SSL_ERROR_WANT_WRITE) {
                link.tlsWantsWrite = true;
            } else {
                LOG4CXX_DEBUG(lumAdminTlsBridgeLogger(), "LumAdminTlsBridge: TLS handshake refused on socket " << link.tls << ": "
                                                                                             << sslErrors());
                link.broken = true;
            }
            return;
        }
        // No return here: the client's first request may have come with the end of the handshake
        // and already lie inside OpenSSL, where epoll would not report it.
        link.handshaking = false;
    }
    char piece[PIECE];
    // Unless the link breaks, the last pass is one that moved nothing, so the want flags left for
    // watch describe what both sides are waiting for now.
    for (bool moved = true; moved && !link.broken;) {
        moved = false;
        link.tlsWantsRead = link.tlsWantsWrite = false;
        // Peer -> loop.
        if (!link.tlsEnded && link.toLocal.size() < HELD_LIMIT) {
            // The limit is tested before the read, so a buffer of 262143 bytes can still grow by
            // 16384 to 278527.
            const int got = SSL_read(link.ssl, piece, sizeof piece);
            if (got > 0) {
                link.toLocal.append(piece, static_cast<size_t>(got));
                moved = true;
            } else {
                const int error = SSL_get_error(link.ssl, got);
                if (error == SSL_ERROR_WANT_READ)
                    link.tlsWantsRead = true;
                else if (error == SSL_ERROR_WANT_WRITE)
                    link.tlsWantsWrite = true;
                else
                    link.tlsEnded = true;  // a close, orderly or not
                // SSL_get_error also looks at the thread's error queue, and one thread serves all
                // links: an entry left here could pass for a failure of a later call.
                ERR_clear_error();
            }
        }
        if (!link.toLocal.empty()) {
            const ssize_t sent = ::send(link.local, link.toLocal.data(), link.toLocal.size(), MSG_NOSIGNAL);
            if (sent > 0) {
                link.toLocal.erase(0, static_cast<size_t>(sent));
                moved = true;
            } else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                link.broken = true;
            }
        }
        // Only half a close, and only after the held bytes are out: the loop sees the end of the
        // request stream but can still send its answer.
        if (link.tlsEnded && link.toLocal.empty() && !link.localShut) {
            ::shutdown(link.local, SHUT_WR);
            link.localShut = true;
        }
        // Loop -> peer.
        if (!link.localEnded && link.toTls.size() < HELD_LIMIT) {
            const ssize_t got = ::recv(link.local, piece, sizeof piece, 0);
            if (got > 0) {
                link.toTls.append(piece, static_cast<size_t>(got));
                moved = true;
            } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                link.localEnded = true;
            }
        }
        if (!link.toTls.empty()) {
            const int sent = SSL_write(link.ssl, link.toTls.data(), static_cast<int>(link.toTls.size()));
            if (sent > 0) {
                link.toTls.erase(0, static_cast<size_t>(sent));
                moved = true;
            } else {
                const int error = SSL_get_error(link.ssl, sent);
                if (error == SSL_ERROR_WANT_WRITE)
                    link.tlsWantsWrite = true;
                else if (error == SSL_ERROR_WANT_READ)
                    link.tlsWantsRead = true;
                else
                    link.broken = true;
                ERR_clear_error();
            }
        }
    }
    // The loop is done with the connection and everything it wrote is out.
    if (link.localEnded && link.toTls.empty()) {
        SSL_shutdown(link.ssl);
        link.broken = true;
    }
    // The peer is gone and the loop has nothing more it could send.
    if (link.tlsEnded && link.localEnded) link.broken = true;
}

void LumAdminTlsBridge::watch(Link& link) {
    epoll_event event{};
    event.data.fd = link.tls;
    event.events = 0;
    // Epoll is level-triggered here, so asking for EPOLLIN while toLocal has no room would make
    // each wait return at once as long as peer bytes are pending. The bit therefore stays off at
    // the limit, unless OpenSSL itself needs to read.
    if (link.tlsWantsRead || (!link.handshaking && !link.tlsEnded && link.toLocal.size() < HELD_LIMIT))
        event.events |= EPOLLIN;
    if (link.tlsWantsWrite) event.events |= EPOLLOUT;
    epoll_ctl(epoll_, EPOLL_CTL_MOD, link.tls, &event);
    event.data.fd = link.local;
    event.events = 0;
    if (!link.handshaking && !link.localEnded && link.toTls.size() < HELD_LIMIT) event.events |= EPOLLIN;
    if (!link.toLocal.empty()) event.events |= EPOLLOUT;
    epoll_ctl(epoll_, EPOLL_CTL_MOD, link.local, &event);
}

void LumAdminTlsBridge::end(int tlsSocket) {
    auto found = links_.find(tlsSocket);
    if (found == links_.end()) return;
    // Owning the link here keeps it alive after the erase, since the steps below still read its
    // fields.
    std::unique_ptr<Link> link = std::move(found->second);
    links_.erase(found);
    bySocket_.erase(link->tls);
    bySocket_.erase(link->local);
    if (epoll_ >= 0) {
        epoll_ctl(epoll_, EPOLL_CTL_DEL, link->tls, nullptr);
        epoll_ctl(epoll_, EPOLL_CTL_DEL, link->local, nullptr);
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto peer = peers_.find(link->given);
        // If the loop has closed descriptor 40 and wrap gave it out again for link 8, ending link
        // 7 finds id 8 and leaves the entry.
        if (peer != peers_.end() && peer->second.first == link->id) peers_.erase(peer);
    }
    // SSL_set_fd does not hand the socket over, so SSL_free leaves it open for the gate to close.
    SSL_free(link->ssl);
    ::close(link->local);
    // Closed only after the maps and epoll have let go of it: from here on the system may give the
    // same number to a new connection.
    gate_.close(link->tls);
    --live_;
}

void LumAdminTlsBridge::closeLate() {
    const Clock::time_point now = Clock::now();
    // end erases from links_, so the late sockets are collected first instead of being ended while
    // the map is walked. A client that never sent a byte is still handshaking and is caught too.
    std::vector<int> late;
    for (const auto& entry : links_)
        if (entry.second->handshaking && now >= entry.second->handshakeBy) late.push_back(entry.first);
    for (int socket : late) {
        LOG4CXX_WARN(lumAdminTlsBridgeLogger(), "LumAdminTlsBridge: TLS handshake not done within " << handshakeTime_.count()
                                                                                   << " ms on socket " << socket
                                                                                   << ", closing the connection");
        end(socket);
    }
}
