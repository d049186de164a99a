#include "servers/lum/admin/LumAdminConnectionLoop.h"

#include "servers/lum/admin/EpollWakeup.h"
#include "servers/lum/admin/LumAdminConnectionGate.h"
#include "servers/lum/admin/LumAdminPeer.h"
#include "servers/lum/admin/LumAdminSocketIo.h"
#include "servers/lum/admin/LumAdminTaskData.h"
#include "servers/lum/admin/LumAdminTaskHandler.h"
#include "base/VorLogger.h"

#include <ace/Message_Block.h>
#include <ace/Time_Value.h>
#include <log4cxx/logger.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

namespace {
VOR_LOGGER(lumAdminConnectionLoopLogger, "lum.adminManager.LumAdminConnectionLoop")

const int LUM_ADMIN_CONNECTION_LOOP_CHECK_INTERVAL_MS = 100;
const size_t READ_PIECE = 64 * 1024;
// After a flood of this many connections has ended, the allocator is asked
// to give its free pages back to the system.
const size_t FLOOD_CONNECTIONS = 64;

// Ends the sending side and reads away what the peer already sent, so that
// the close that follows does not reset the connection before the peer
// could read the answer.
void endSending(int socket) {
    ::shutdown(socket, SHUT_WR);
    char ignored[4096];
    for (int i = 0; i < 16 && ::recv(socket, ignored, sizeof ignored, MSG_DONTWAIT) > 0; ++i) {
    }
}

// Writes the refusal without waiting, then ends the sending side.
void sendRefusal(int socket, int status) {
    sendAdminRefusal(socket, status);
    endSending(socket);
}

void lumAdminConnectionLoopSetNonBlocking(int socket) {
    const int flags = fcntl(socket, F_GETFL);
    if (flags >= 0) fcntl(socket, F_SETFL, flags | O_NONBLOCK);
}
}  // namespace

struct LumAdminConnectionLoop::Connection {
    int socket = -1;
    // Reading: the bytes so far, the whole request's length once its header
    // was read (else 0), until when it may stay silent, and, from its first
    // byte, until when the request must be whole.
    std::string bytes;
    size_t expected = 0;
    Clock::time_point idleUntil{};
    Clock::time_point wholeBy{};
    bool started = false;
    int32_t servedRequests = 0;
    // The remote peer's address (across the TLS bridge), and whether the
    // connection is counted idle under it, since when.
    uint32_t peer = 0;
    bool peerKnown = false;
    bool idle = false;
    Clock::time_point idleSince{};
    // Writing: the answer, how much of it is out, until when, and whether
    // the connection ends after it.
    std::string answer;
    size_t written = 0;
    Clock::time_point writtenBy{};
    Clock::time_point lastTaken{};
    bool closeAfterAnswer = false;
    bool writing() const { return written < answer.size(); }
};

LumAdminConnectionLoop::LumAdminConnectionLoop(LumAdminTaskHandler* workers, LumAdminConnectionGate& gate)
    : workers_(workers), gate_(gate) {}

LumAdminConnectionLoop::~LumAdminConnectionLoop() { stop(); }

bool LumAdminConnectionLoop::start() {
    if (!lum::openEpollWithWakeup(epoll_, wakeup_)) return false;
    running_ = true;
    if (!lum::startLoopThread(thread_, [this] { run(); })) {
        running_ = false;
        return false;
    }
    return true;
}

void LumAdminConnectionLoop::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(newLock_);
        running_ = false;
    }
    lum::wake(wakeup_);
    thread_.join();
    takeNewConnections();
    flushAnswers();
    while (!connections_.empty()) release(connections_.begin()->first);
    ::close(epoll_);
    ::close(wakeup_);
    epoll_ = wakeup_ = -1;
}

void LumAdminConnectionLoop::add(int socket, Handoff handoff) {
    sockaddr_in peer{};
    const bool idle = handoff.answer.empty() && handoff.following.empty() && !handoff.closeAfterAnswer &&
                      adminConnectionPeer(socket, peer) && peer.sin_family == AF_INET;
    {
        std::lock_guard<std::mutex> guard(newLock_);
        if (running_) {
            if (idle) {
                idleOnArrival_[socket] = peer.sin_addr.s_addr;
                idleOf_[peer.sin_addr.s_addr].insert(socket);
            }
            new_.emplace_back(socket, std::move(handoff));
            ++live_;
            lum::wake(wakeup_);
            return;
        }
    }
    gate_.close(socket);
}

void LumAdminConnectionLoop::run() {
    std::vector<epoll_event> events(256);
    while (running_) {
        const int count = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), LUM_ADMIN_CONNECTION_LOOP_CHECK_INTERVAL_MS);
        for (int i = 0; i < count; ++i) {
            if (events[i].data.fd == wakeup_) {
                uint64_t ignored;
                (void)!::read(wakeup_, &ignored, sizeof ignored);
                takeNewConnections();
                closeClaimedIdle();
                continue;
            }
            const Place place = connections_.find(events[i].data.fd);
            if (place == connections_.end()) continue;
            if (place->second.writing())
                writeTo(place);
            else
                readFrom(place);
        }
        closeExpired();
        if (connections_.empty() && peak_ >= FLOOD_CONNECTIONS) {
            peak_ = 0;
            malloc_trim(0);
        }
    }
}

void LumAdminConnectionLoop::takeNewConnections() {
    std::deque<std::pair<int, Handoff>> arrived;
    {
        std::lock_guard<std::mutex> guard(newLock_);
        arrived.swap(new_);
    }
    for (auto& handed : arrived) {
        const int socket = handed.first;
        Handoff& handoff = handed.second;
        lumAdminConnectionLoopSetNonBlocking(socket);
        Connection connection;
        connection.socket = socket;
        connection.bytes = std::move(handoff.following);
        connection.servedRequests = handoff.servedRequests;
        connection.answer = std::move(handoff.answer);
        connection.closeAfterAnswer = handoff.closeAfterAnswer;
        connection.writtenBy = Clock::now() + settings_.requestDeadline;
        connection.lastTaken = Clock::now();
        {
            std::lock_guard<std::mutex> guard(newLock_);
            auto counted = idleOnArrival_.find(socket);
            if (counted != idleOnArrival_.end()) {
                connection.peer = counted->second;
                connection.peerKnown = connection.idle = true;
                connection.idleSince = Clock::now();
                idleOnArrival_.erase(counted);
            }
        }
        if (!connection.peerKnown) {
            sockaddr_in peer{};
            connection.peerKnown = adminConnectionPeer(socket, peer) && peer.sin_family == AF_INET;
            connection.peer = peer.sin_addr.s_addr;
        }
        unsent_ += connection.answer.size();
        const Place place = connections_.emplace(socket, std::move(connection)).first;
        peak_ = std::max(peak_, connections_.size());
        epoll_event event{};
        event.events = (place->second.writing() ? EPOLLOUT : EPOLLIN) | EPOLLRDHUP;
        event.data.fd = socket;
        if (!running_) {
            // Stopping: an answer made already goes out in flushAnswers.
            if (!place->second.writing()) release(socket);
            continue;
        }
        if (epoll_ctl(epoll_, EPOLL_CTL_ADD, socket, &event) != 0) {
            release(socket);
            continue;
        }
        if (place->second.writing())
            writeTo(place);
        else if (place->second.closeAfterAnswer)
            release(socket);
        else
            awaitRequest(place);
    }
    closeStalledWriters();
}

// Answers made before the stop still reach their callers (a shut-down's own
// answer, for one, just before the process ends), within a short bound.
void LumAdminConnectionLoop::flushAnswers() {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
    for (auto& entry : connections_) {
        const Connection& connection = entry.second;
        if (!connection.writing()) continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (writeAdminBytes(connection.socket, connection.answer.substr(connection.written), left))
            endSending(connection.socket);
    }
}

void LumAdminConnectionLoop::writeTo(Place place) {
    Connection& connection = place->second;
    while (connection.writing()) {
        const ssize_t sent = ::send(connection.socket, connection.answer.data() + connection.written,
                                    connection.answer.size() - connection.written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        if (sent <= 0) {
            release(connection.socket);
            return;
        }
        connection.written += static_cast<size_t>(sent);
        connection.lastTaken = Clock::now();
        unsent_ -= static_cast<size_t>(sent);
    }
    connection.answer.clear();
    connection.written = 0;
    if (connection.closeAfterAnswer) {
        // The peer sees the end of the answer as the close: by then its place is free.
        gate_.forget(connection.socket);
        endSending(connection.socket);
        release(connection.socket);
        return;
    }
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = connection.socket;
    if (epoll_ctl(epoll_, EPOLL_CTL_MOD, connection.socket, &event) != 0) {
        release(connection.socket);
        return;
    }
    awaitRequest(place);
}

// The connection waits for its next request; bytes that followed the last
// one may hold it already.
void LumAdminConnectionLoop::awaitRequest(Place place) {
    Connection& connection = place->second;
    connection.idleUntil = Clock::now() + settings_.idle;
    connection.expected = 0;
    connection.started = !connection.bytes.empty();
    markIdle(connection, !connection.started);
    if (connection.started) {
        connection.wholeBy = Clock::now() + settings_.requestDeadline;
        examine(place);
    }
}

void LumAdminConnectionLoop::readFrom(Place place) {
    Connection& connection = place->second;
    char piece[READ_PIECE];
    const ssize_t got = ::recv(connection.socket, piece, sizeof piece, 0);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (got <= 0) {
        release(connection.socket);
        return;
    }
    if (!connection.started) {
        connection.started = true;
        connection.wholeBy = Clock::now() + settings_.requestDeadline;
        markIdle(connection, false);
    }
    connection.bytes.append(piece, static_cast<size_t>(got));
    examine(place);
}

void LumAdminConnectionLoop::examine(Place place) {
    Connection& connection = place->second;
    const int socket = connection.socket;
    if (connection.expected > 0 && connection.bytes.size() < connection.expected) return;
    const AdminHttpFrame frame = frameAdminRequest(connection.bytes, settings_.limits);
    if (frame.state == AdminHttpFrame::REFUSED) {
        LOG4CXX_WARN(lumAdminConnectionLoopLogger(), "LumAdminConnectionLoop: request refused with status " << frame.status << " on socket "
                                                                                      << socket);
        refuse(socket, frame.status);
        return;
    }
    if (frame.state == AdminHttpFrame::INCOMPLETE) {
        connection.expected = frame.length;
        return;
    }
    std::unique_ptr<LumAdminTaskData> item(new LumAdminTaskData(Ref<IAdminCommand>()));
    item->socket = socket;
    item->request = connection.bytes.substr(0, frame.length);
    item->following = connection.bytes.substr(frame.length);
    item->servedRequests = connection.servedRequests;
    forget(socket);
    ACE_Message_Block* block = item->toBlock();
    // Never waits for room: a full queue refuses the request instead.
    ACE_Time_Value noWait(ACE_Time_Value::zero);
    if (workers_->putq(block, &noWait) == -1) {
        block->release();
        item.reset();
        LOG4CXX_WARN(lumAdminConnectionLoopLogger(), "LumAdminConnectionLoop: the workers' queue is full, request on socket "
                                   << socket << " refused");
        gate_.forget(socket);
        sendRefusal(socket, 503);
        gate_.close(socket);
        return;
    }
    item.release();
}

void LumAdminConnectionLoop::closeExpired() {
    const Clock::time_point now = Clock::now();
    std::vector<std::pair<int, bool>> expired;  // the socket, and whether a request was under way
    for (const auto& entry : connections_) {
        const Connection& connection = entry.second;
        if (connection.writing()) {
            if (now >= connection.writtenBy) expired.emplace_back(entry.first, false);
        } else if (connection.started ? now >= connection.wholeBy : now >= connection.idleUntil) {
            expired.emplace_back(entry.first, connection.started);
        }
    }
    for (const auto& connection : expired) {
        if (connection.second) {
            LOG4CXX_WARN(lumAdminConnectionLoopLogger(), "LumAdminConnectionLoop: request not whole within "
                                       << settings_.requestDeadline.count() << " ms on socket " << connection.first
                                       << ", closing the connection");
            refuse(connection.first, 408);
        } else {
            LOG4CXX_DEBUG(lumAdminConnectionLoopLogger(), "LumAdminConnectionLoop: connection on socket "
                                        << connection.first << " idle, or its answer not taken in time: closed");
            release(connection.first);
        }
    }
}

void LumAdminConnectionLoop::closeStalledWriters() {
    while (unsent_ > settings_.unsentAnswerBytes) {
        Place stalest = connections_.end();
        size_t writers = 0;
        for (Place place = connections_.begin(); place != connections_.end(); ++place) {
            if (!place->second.writing()) continue;
            ++writers;
            if (stalest == connections_.end() || place->second.lastTaken < stalest->second.lastTaken) stalest = place;
        }
        if (writers < 2) return;
        LOG4CXX_WARN(lumAdminConnectionLoopLogger(), "LumAdminConnectionLoop: answers not taken hold "
                                                         << unsent_ << " bytes, more than "
                                                         << settings_.unsentAnswerBytes << ": closing socket "
                                                         << stalest->first << ", whose reader took nothing for longest");
        release(stalest->first);
    }
}

namespace {

// Silent: nothing the peer sent waits unread in the socket.
bool silent(int socket) {
    int waiting = 0;
    return ioctl(socket, FIONREAD, &waiting) == 0 && waiting == 0;
}

}  // namespace

bool LumAdminConnectionLoop::makeRoomFor(uint32_t peerAddress) {
    std::lock_guard<std::mutex> guard(newLock_);
    if (!running_) return false;
    auto idle = idleOf_.find(peerAddress);
    int32_t& claimed = claimedOf_[peerAddress];
    const int32_t silentOnes =
        idle == idleOf_.end() ? 0 : static_cast<int32_t>(std::count_if(idle->second.begin(), idle->second.end(), silent));
    if (silentOnes <= claimed) {
        if (claimed == 0) claimedOf_.erase(peerAddress);
        return false;
    }
    ++claimed;
    lum::wake(wakeup_);
    return true;
}

void LumAdminConnectionLoop::markIdle(Connection& connection, bool idle) {
    if (!connection.peerKnown || connection.idle == idle) return;
    connection.idle = idle;
    if (idle) connection.idleSince = Clock::now();
    std::lock_guard<std::mutex> guard(newLock_);
    std::set<int>& sockets = idleOf_[connection.peer];
    if (idle)
        sockets.insert(connection.socket);
    else
        sockets.erase(connection.socket);
    if (sockets.empty()) idleOf_.erase(connection.peer);
}

// Each claim closes the peer's oldest silent idle connection. One that took
// a request meanwhile is not closed: the new connection then passes the
// peer's limit by one until a connection of the peer ends.
void LumAdminConnectionLoop::closeClaimedIdle() {
    std::map<uint32_t, int32_t> claims;
    {
        std::lock_guard<std::mutex> guard(newLock_);
        claims.swap(claimedOf_);
    }
    for (const auto& claim : claims) {
        for (int32_t i = 0; i < claim.second; ++i) {
            Place oldest = connections_.end();
            for (Place place = connections_.begin(); place != connections_.end(); ++place) {
                const Connection& connection = place->second;
                if (!connection.idle || connection.peer != claim.first || !silent(connection.socket)) continue;
                if (oldest == connections_.end() || connection.idleSince < oldest->second.idleSince) oldest = place;
            }
            if (oldest == connections_.end()) break;
            LOG4CXX_DEBUG(lumAdminConnectionLoopLogger(), "LumAdminConnectionLoop: the idle connection on socket "
                                                              << oldest->first
                                                              << " is closed for a new one of its peer");
            release(oldest->first);
        }
    }
}

void LumAdminConnectionLoop::refuse(int socket, int status) {
    gate_.forget(socket);
    sendRefusal(socket, status);
    release(socket);
}

// No longer handled here: the socket belongs to a worker now, or is closed next.
void LumAdminConnectionLoop::forget(int socket) {
    if (epoll_ >= 0) epoll_ctl(epoll_, EPOLL_CTL_DEL, socket, nullptr);
    const Place place = connections_.find(socket);
    if (place == connections_.end()) return;
    markIdle(place->second, false);
    unsent_ -= place->second.answer.size() - place->second.written;
    connections_.erase(place);
    --live_;
}

void LumAdminConnectionLoop::release(int socket) {
    forget(socket);
    gate_.close(socket);
}
