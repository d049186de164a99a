/*
 * Moves whole length-prefixed messages over a connected socket. Sending walks the block chain
 * slice by slice. Receiving takes the fixed header, learns the body length from it, has
 * allocateBody check that length and provide the block, then fills the block. Octet counts decide
 * success, so a short transfer is not passed on as a message.
 */
#include "SiSocket.h"

#include "CdrInput.h"

#include <ace/ACE.h>
#include <ace/CDR_Base.h>
#include <ace/OS_NS_sys_socket.h>

#include <algorithm>
#include <cerrno>
#include <new>

namespace si {

namespace {
bool sendAll(ACE_HANDLE socket, const char* data, size_t length, const ACE_Time_Value* timeout) {
    while (length) {
        const size_t slice = std::min(length, MAX_SLICE);
        size_t sent = 0;
        if (ACE::send_n(socket, data, slice, timeout, &sent) < 0 || sent != slice) return false;
        data += slice;
        length -= slice;
    }
    return true;
}

// 1 all read, 0 the peer closed or the time ran out, -1 a socket error.
int receiveAll(ACE_HANDLE socket, char* data, size_t length, const ACE_Time_Value* timeout) {
    while (length) {
        const size_t slice = std::min(length, MAX_SLICE);
        size_t received = 0;
        const ssize_t result = ACE::recv_n(socket, data, slice, timeout, &received);
        // A short count with result 0 means the peer closed, and ETIME that the wait ended; both
        // give 0, other errors -1. A length of 0 skips the loop and yields 1.
        if (received != slice) return result < 0 && errno != ETIME ? -1 : 0;
        data += slice;
        length -= slice;
    }
    return 1;
}

ReadResult resultOf(int received) { return received == 0 ? ReadResult::CLOSED : ReadResult::FAILED; }
}  // namespace

bool sendMessage(ACE_HANDLE socket, const ACE_Message_Block* chain, const ACE_Time_Value* timeout) {
    if (!chain) return false;
    for (const ACE_Message_Block* block = chain; block; block = block->cont())
        if (!sendAll(socket, block->rd_ptr(), block->length(), timeout)) return false;
    return true;
}

ReadResult allocateBody(size_t length, ACE_Message_Block*& body) {
    body = nullptr;
    // The length is the peer's word: nothing is allocated for more than a frame may hold.
    if (length > vor::maxFrameSize()) return ReadResult::REFUSED;
    // Aligning moves the block's start up to the next boundary; the spare octets keep room for the
    // full length behind it.
    ACE_Message_Block* block = new (std::nothrow) ACE_Message_Block(length + ACE_CDR::MAX_ALIGNMENT);
    if (!block || !block->base()) {
        delete block;
        return ReadResult::FAILED;
    }
    ACE_CDR::mb_align(block);
    body = block;
    return ReadResult::OK;
}

ReadResult readMessage(ACE_HANDLE socket, CdrHeader& header, ACE_Message_Block*& body, const ACE_Time_Value* timeout) {
    body = nullptr;
    char octets[20];
    const int gotHeader = receiveAll(socket, octets, sizeof octets, timeout);
    if (gotHeader != 1) return resultOf(gotHeader);
    header.read(octets, sizeof octets);
    const size_t length = header.getLength();
    ACE_Message_Block* block = nullptr;
    const ReadResult allocated = allocateBody(length, block);
    if (allocated != ReadResult::OK) {
        // The body is still unread and would be taken for the next header, so the connection
        // cannot go on.
        if (allocated == ReadResult::REFUSED) ACE_OS::shutdown(socket, ACE_SHUTDOWN_BOTH);
        return allocated;
    }
    const int gotBody = receiveAll(socket, block->wr_ptr(), length, timeout);
    if (gotBody != 1) {
        block->release();
        return resultOf(gotBody);
    }
    // The octets went straight into the buffer; until the write pointer moves, the block still
    // reports length 0.
    block->wr_ptr(length);
    body = block;
    return ReadResult::OK;
}

}  // namespace si
