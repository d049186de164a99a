#ifndef INTERFACES_SISOCKET_H
#define INTERFACES_SISOCKET_H

#include "interfaces/instance/SiBodyWriter.h"
#include "interfaces/instance/SiCdrHeader.h"

#include <ace/Message_Block.h>
#include <ace/Time_Value.h>
#include <ace/os_include/os_netdb.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <sys/types.h>

// One instance-protocol message on a connected socket, the same for the
// instance manager and the service driver: the 20-octet header, then
// exactly `length` body octets; nothing else separates messages. Each send
// or receive passes at most MAX_SLICE octets. The caller owns the socket.
namespace si {

constexpr size_t MAX_SLICE = 0x1400000;

enum class ReadResult {
    OK,
    CLOSED,    // the peer closed before a whole message came, or the time ran out
    REFUSED,   // the header's length is above the frame maximum; the socket was shut down
    FAILED,    // a socket error, or no memory for the body
};

// Octets received beyond the message being read, kept for the next one of
// the same connection: one receive serves a header and its body when both
// are there. One per connection, emptied when the connection changes.
class ReadAhead {
public:
    static constexpr size_t SIZE = 16384;

    // A size of 0 keeps nothing: every read takes exactly its own octets
    // from the socket (for a reader that looks at the socket between
    // messages).
    explicit ReadAhead(size_t size = SIZE) : size_(size) {}
    ~ReadAhead() {
        if (block_) block_->release();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    void clear() { pos_ = end_ = 0; }

    // The next length octets where they lie when all of them are kept, the
    // reading moved past them; they stay there until the next read. Null
    // (nothing taken) when they are not all kept, or for a length of 0.
    const char* take(size_t length) {
        if (length == 0 || end_ - pos_ < length) return nullptr;
        const char* octets = block_->base() + pos_;
        pos_ += length;
        if (pos_ == end_) clear();
        return octets;
    }
    // The data block under what take gave, for a reader that shares those
    // octets rather than copying them (its references any thread may
    // count). Once shared, the buffer is received into again only when no
    // one else holds it; else the next receive goes into a new one.
    ACE_Data_Block* share() {
        shared_ = true;
        return block_;
    }

    // Reads exactly length octets: the kept ones first, a short rest through
    // the buffer, a long one straight into data. receive(buffer, room) is
    // one receive of the connection: > 0 the octets received, 0 the peer
    // closed, < 0 failed (errno set; EINTR tries again). 1 all read, 0 the
    // peer closed, -1 failed.
    template <class Receive>
    int read(char* data, size_t length, Receive receive) {
        while (length) {
            if (end_ > pos_) {
                const size_t take = std::min(length, end_ - pos_);
                std::memcpy(data, block_->base() + pos_, take);
                pos_ += take;
                data += take;
                length -= take;
                if (pos_ == end_) clear();
                continue;
            }
            const bool direct = length >= size_ || !ownBuffer();
            const ssize_t received =
                direct ? receive(data, std::min(length, MAX_SLICE)) : receive(block_->base(), size_);
            if (received == 0) return 0;
            if (received < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            if (direct) {
                data += received;
                length -= static_cast<size_t>(received);
            } else {
                pos_ = 0;
                end_ = static_cast<size_t>(received);
            }
        }
        return 1;
    }

private:
    // A buffer no one else holds, made when there is none; false without
    // memory (or for a size of 0).
    bool ownBuffer();

    size_t size_;
    ACE_Data_Block* block_ = nullptr;  // a combined block of size_ octets
    bool shared_ = false;              // share gave it out since it was last received into
    size_t pos_ = 0;
    size_t end_ = 0;
};

// Sends the chain's blocks in order with gathered writes (one system call
// for a whole message that fits the socket); false when the socket fails.
bool sendMessage(ACE_HANDLE socket, const ACE_Message_Block* chain, const ACE_Time_Value* timeout = nullptr);
// The same for a message written by a BodyWriter: its own octets and the
// blocks it references, in order.
bool sendMessage(ACE_HANDLE socket, const BodyWriter& message, const ACE_Time_Value* timeout = nullptr);

// A new block for a body of `length` octets, aligned as readMessage gives
// it, with nothing written yet. REFUSED when the length is above
// vor::maxFrameSize() (nothing is allocated then), FAILED without memory.
ReadResult allocateBody(size_t length, ACE_Message_Block*& body);

// Reads one message. A length above vor::maxFrameSize() is refused before
// anything is allocated and the socket shut down both ways, so the peer sees
// the connection end. On OK, body is a new block of exactly `length` octets
// (a length of 0 gives an empty block) that the caller releases; its octets
// start on an 8-octet boundary.
ReadResult readMessage(ACE_HANDLE socket, ReadAhead& ahead, CdrHeader& header, ACE_Message_Block*& body,
                       const ACE_Time_Value* timeout = nullptr);

}  // namespace si

#endif
