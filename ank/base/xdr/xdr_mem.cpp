// The memory stream: reads and writes a caller's buffer.
//
// A length is compared with the bytes remaining before anything is
// subtracted or copied, in 64 bits: a peer's length of 2^31 or more must not
// wrap the remaining count back to a positive value. A failed get or put
// still leaves the count negative, so every later get and put fails too.
#include "xdr.h"

#include <arpa/inet.h>

#include <climits>
#include <cstring>

namespace {

// Fails (and marks the stream failed) when length bytes are not there.
bool take(XDR* xdrs, uint32_t length) {
    int64_t left = static_cast<int64_t>(xdrs->x_handy) - static_cast<int64_t>(length);
    if (xdrs->x_handy < 0 || left < 0) {
        xdrs->x_handy = left < INT32_MIN ? INT32_MIN : static_cast<int32_t>(left);
        return false;
    }
    xdrs->x_handy = static_cast<int32_t>(left);
    return true;
}

int memGetLong(XDR* xdrs, int32_t* word) {
    if (!take(xdrs, 4)) return 0;
    uint32_t net;
    std::memcpy(&net, xdrs->x_private, 4);
    *word = static_cast<int32_t>(ntohl(net));
    xdrs->x_private += 4;
    return 1;
}

int memPutLong(XDR* xdrs, const int32_t* word) {
    if (!take(xdrs, 4)) return 0;
    uint32_t net = htonl(static_cast<uint32_t>(*word));
    std::memcpy(xdrs->x_private, &net, 4);
    xdrs->x_private += 4;
    return 1;
}

int memGetBytes(XDR* xdrs, char* buffer, uint32_t length) {
    if (!take(xdrs, length)) return 0;
    if (length) std::memcpy(buffer, xdrs->x_private, length);
    xdrs->x_private += length;
    return 1;
}

int memPutBytes(XDR* xdrs, const char* buffer, uint32_t length) {
    if (!take(xdrs, length)) return 0;
    if (length) std::memcpy(xdrs->x_private, buffer, length);
    xdrs->x_private += length;
    return 1;
}

uint32_t memGetPos(XDR* xdrs) { return static_cast<uint32_t>(xdrs->x_private - xdrs->x_base); }

// The end is the cursor plus the remaining count (reduced after a failure).
int memSetPos(XDR* xdrs, uint32_t position) {
    int64_t end = (xdrs->x_private - xdrs->x_base) + static_cast<int64_t>(xdrs->x_handy);
    if (static_cast<int64_t>(position) > end) return 0;
    xdrs->x_private = xdrs->x_base + position;
    xdrs->x_handy = static_cast<int32_t>(end - position);
    return 1;
}

int32_t* memInline(XDR* xdrs, uint32_t length) {
    if (static_cast<int64_t>(xdrs->x_handy) < static_cast<int64_t>(length)) return nullptr;
    xdrs->x_handy -= static_cast<int32_t>(length);
    int32_t* old = reinterpret_cast<int32_t*>(xdrs->x_private);
    xdrs->x_private += length;
    return old;
}

void memDestroy(XDR*) {}

const struct xdr_ops kMemOps = {memGetLong, memPutLong, memGetBytes, memPutBytes,
                                memGetPos,  memSetPos,  memInline,   memDestroy};

}  // namespace

extern "C" void xdrmem_create(XDR* xdrs, char* buffer, uint32_t size, enum xdr_op op) {
    xdrs->x_op = op;
    xdrs->x_ops = &kMemOps;
    xdrs->x_public = nullptr;
    xdrs->x_private = buffer;
    xdrs->x_base = buffer;
    // A buffer of 2 GiB or more is beyond what the count holds.
    xdrs->x_handy = size > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(size);
}
