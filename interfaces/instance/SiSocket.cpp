#include "interfaces/instance/SiSocket.h"

#include "common/wire/CdrInput.h"
#include "common/memory/CombinedDataBlock.h"

#include <ace/ACE.h>
#include <ace/CDR_Base.h>
#include <ace/OS_NS_sys_socket.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

namespace si {

namespace {
// At most this many blocks per gathered write.
constexpr int MAX_PIECES = 64;

// Waits until the socket takes more, at most until the deadline when there is one; false (errno
// ETIME when the time ran out) when it will not.
bool awaitRoom(ACE_HANDLE socket, const std::chrono::steady_clock::time_point* deadline) {
    for (;;) {
        int wait = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                errno = ETIME;
                return false;
            }
            wait = static_cast<int>(std::min<long long>(left.count(), INT_MAX));
        }
        pollfd room{socket, POLLOUT, 0};
        const int ready = ::poll(&room, 1, wait);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

// Sends all pieces. MSG_NOSIGNAL: a peer that went away fails the send and raises no SIGPIPE,
// whoever handles the signal in this process (a JVM, for a Java service). With a time limit no
// write blocks and the waits for room end at the limit.
bool sendPieces(ACE_HANDLE socket, iovec* pieces, int count, size_t total, const ACE_Time_Value* timeout) {
    std::chrono::steady_clock::time_point deadline;
    if (timeout) deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(timeout->usec() + timeout->sec() * 1000000LL);
    const int flags = MSG_NOSIGNAL | (timeout ? MSG_DONTWAIT : 0);
    int first = 0;
    for (size_t sent = 0; sent < total;) {
        msghdr message{};
        message.msg_iov = pieces + first;
        message.msg_iovlen = static_cast<size_t>(count - first);
        const ssize_t n = ::sendmsg(socket, &message, flags);
        if (n < 0) {
            if (errno == EINTR) continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && awaitRoom(socket, timeout ? &deadline : nullptr)) continue;
            return false;
        }
        if (n == 0) return false;
        sent += static_cast<size_t>(n);
        for (size_t left = static_cast<size_t>(n); left > 0 && first < count;) {
            if (left < pieces[first].iov_len) {
                pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + left;
                pieces[first].iov_len -= left;
                break;
            }
            left -= pieces[first++].iov_len;
        }
    }
    return true;
}

// 1 all read, 0 the peer closed or the time ran out, -1 a socket error.
int receiveAll(ACE_HANDLE socket, ReadAhead& ahead, char* data, size_t length, const ACE_Time_Value* timeout) {
    const int result = ahead.read(data, length, [&](char* buffer, size_t room) {
        return ACE::recv(socket, buffer, room, timeout);
    });
    return result < 0 && errno == ETIME ? 0 : result;
}

ReadResult resultOf(int received) { return received == 0 ? ReadResult::CLOSED : ReadResult::FAILED; }
}  // namespace

namespace {
// Gathers a message's pieces into writes of at most MAX_PIECES pieces and
// MAX_SLICE octets each.
class GatheredWrite {
public:
    GatheredWrite(ACE_HANDLE socket, const ACE_Time_Value* timeout) : socket_(socket), timeout_(timeout) {}

    bool add(const char* data, size_t length) {
        while (length) {
            const size_t slice = std::min(length, MAX_SLICE - total_);
            if (slice == 0 || count_ == MAX_PIECES) {
                if (!flush()) return false;
                continue;
            }
            pieces_[count_].iov_base = const_cast<char*>(data);
            pieces_[count_].iov_len = slice;
            ++count_;
            total_ += slice;
            data += slice;
            length -= slice;
        }
        return true;
    }
    bool flush() {
        const bool sent = sendPieces(socket_, pieces_, count_, total_, timeout_);
        count_ = 0;
        total_ = 0;
        return sent;
    }

private:
    ACE_HANDLE socket_;
    const ACE_Time_Value* timeout_;
    iovec pieces_[MAX_PIECES];
    int count_ = 0;
    size_t total_ = 0;
};
}  // namespace

bool ReadAhead::ownBuffer() {
    if (block_ && shared_ && block_->reference_count() > 1) {
        // A holder still reads the octets it shared: they stay its.
        block_->release();
        block_ = nullptr;
    }
    shared_ = false;
    if (!block_ && size_ > 0) block_ = newCombinedDataBlock(size_, false);
    return block_ != nullptr;
}

bool sendMessage(ACE_HANDLE socket, const ACE_Message_Block* chain, const ACE_Time_Value* timeout) {
    if (!chain) return false;
    GatheredWrite write(socket, timeout);
    for (const ACE_Message_Block* block = chain; block; block = block->cont())
        if (!write.add(block->rd_ptr(), block->length())) return false;
    return write.flush();
}

bool sendMessage(ACE_HANDLE socket, const BodyWriter& message, const ACE_Time_Value* timeout) {
    if (!message.good()) return false;
    GatheredWrite write(socket, timeout);
    bool sent = true;
    message.forEachPiece([&](const char* data, size_t length, const ACE_Message_Block*) {
        sent = sent && write.add(data, length);
    });
    return sent && write.flush();
}

ReadResult allocateBody(size_t length, ACE_Message_Block*& body) {
    body = nullptr;
    // The length is the peer's word: nothing is allocated for more than a frame may hold.
    if (length > vor::maxFrameSize()) return ReadResult::REFUSED;
    // Made on the reading thread and often freed on another: recycled blocks,
    // not the C heap's.
    ACE_Message_Block* block = newCombinedMessageBlock(length + ACE_CDR::MAX_ALIGNMENT);
    if (!block) return ReadResult::FAILED;
    ACE_CDR::mb_align(block);
    body = block;
    return ReadResult::OK;
}

ReadResult readMessage(ACE_HANDLE socket, ReadAhead& ahead, CdrHeader& header, ACE_Message_Block*& body,
                       const ACE_Time_Value* timeout) {
    body = nullptr;
    char octets[20];
    const char* kept = ahead.take(sizeof octets);
    if (!kept) {
        const int gotHeader = receiveAll(socket, ahead, octets, sizeof octets, timeout);
        if (gotHeader != 1) return resultOf(gotHeader);
        kept = octets;
    }
    header.read(kept, sizeof octets);
    const size_t length = header.getLength();
    ACE_Message_Block* block = nullptr;
    const ReadResult allocated = allocateBody(length, block);
    if (allocated != ReadResult::OK) {
        if (allocated == ReadResult::REFUSED) ACE_OS::shutdown(socket, ACE_SHUTDOWN_BOTH);
        return allocated;
    }
    const int gotBody = receiveAll(socket, ahead, block->wr_ptr(), length, timeout);
    if (gotBody != 1) {
        block->release();
        return resultOf(gotBody);
    }
    block->wr_ptr(length);
    body = block;
    return ReadResult::OK;
}

}  // namespace si
