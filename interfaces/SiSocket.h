#ifndef INTERFACES_SISOCKET_H
#define INTERFACES_SISOCKET_H

#include "SiCdrHeader.h"

#include <ace/Message_Block.h>
#include <ace/Time_Value.h>
#include <ace/os_include/os_netdb.h>

#include <cstddef>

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

// Sends the chain's blocks in order; false when the socket fails.
bool sendMessage(ACE_HANDLE socket, const ACE_Message_Block* chain, const ACE_Time_Value* timeout = nullptr);

// A new block for a body of `length` octets, aligned as readMessage gives
// it, with nothing written yet. REFUSED when the length is above
// vor::maxFrameSize() (nothing is allocated then), FAILED without memory.
ReadResult allocateBody(size_t length, ACE_Message_Block*& body);

// Reads one message. A length above vor::maxFrameSize() is refused before
// anything is allocated and the socket shut down both ways, so the peer sees
// the connection end. On OK, body is a new block of exactly `length` octets
// (a length of 0 gives an empty block) that the caller releases; its octets
// start on an 8-octet boundary, as ICdrAble::unmarshal reads best.
ReadResult readMessage(ACE_HANDLE socket, CdrHeader& header, ACE_Message_Block*& body,
                       const ACE_Time_Value* timeout = nullptr);

}  // namespace si

#endif
