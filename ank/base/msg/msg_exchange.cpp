// The framed exchange: read and decode a header or a body, encode and write
// a message or a bare header, receive a whole message's body.
#include "ank/base/msg/qrt_header.h"

#include "ank/base/msg/auth_xdr.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/sock/sockets.h"

#include <cstdlib>

namespace {

// A peer's length above this is refused before anything is allocated.
const uint32_t kMaxBody = 268435456;

void destroy(XDR* xdrs) {
    if (xdrs->x_ops && xdrs->x_ops->x_destroy) xdrs->x_ops->x_destroy(xdrs);
}

// Bytes of the buffer the decoding stream was created over.
long long streamSize(const XDR* xdrs) {
    long long used = xdrs->x_private - xdrs->x_base;
    return used + (xdrs->x_handy > 0 ? xdrs->x_handy : 0);
}

}  // namespace

extern "C" int readDecodeHdr_(int fd, char* buffer, qrtReadFn_t readFn, XDR* xdrs, struct QrtHeader* header) {
    const int size = getHdrSize_();
    int got = readFn(fd, buffer, size);
    if (got != size) {
        if (logclass & LC_COMM) logMessage_(LOG_DEBUG2, "%s: read only %d bytes", "readDecodeHdr_", got);
        qserrno = 2;
        return -2;
    }
    if (!xdr_msgHeader_(xdrs, header)) {
        qserrno = 1;
        return -1;
    }
    return 0;
}

extern "C" int readDecodeMsg_(int fd, char* buffer, struct QrtHeader* header, qrtReadFn_t readFn, XDR* xdrs,
                              void* body, xdrMsgProc_t coder, void* auth) {
    // The peer's length is checked against the stream's buffer before the
    // read, so a peer cannot write past the caller's buffer.
    if (static_cast<long long>(header->length) > streamSize(xdrs) || header->length > 0x7fffffffu) {
        qserrno = 84;
        return -1;
    }
    const int length = static_cast<int>(header->length);
    if (readFn(fd, buffer, length) != length) {
        qserrno = 2;
        return -2;
    }
    if ((auth && !xdr_authRecord_(xdrs, static_cast<QrtAuthRecord*>(auth), header)) ||
        (coder && !coder(xdrs, body, header))) {
        qserrno = 1;
        return -1;
    }
    return 0;
}

extern "C" int writeEncodeMsg_(int fd, char* buffer, int size, struct QrtHeader* header, void* body,
                               qrtWriteFn_t writeFn, xdrMsgProc_t coder, int options) {
    XDR xdrs;
    xdrmem_create(&xdrs, buffer, static_cast<uint32_t>(size > 0 ? size : 0), XDR_ENCODE);
    if (!xdr_encodeMsg_(&xdrs, body, header, coder, options, nullptr)) {
        destroy(&xdrs);
        qserrno = 1;
        return -1;
    }
    const int length = static_cast<int>(xdrs.x_ops->x_getpostn(&xdrs));
    destroy(&xdrs);
    if (writeFn(fd, buffer, length) != length) {
        qserrno = 2;
        return -2;
    }
    return 0;
}

extern "C" int writeEncodeHdr_(int fd, struct QrtHeader* header, qrtWriteFn_t writeFn) {
    char buffer[QRT_HEADER_MAX];
    header->length = 0;
    if (!encodeMsgHeader_(buffer, header)) {
        qserrno = 1;
        return -1;
    }
    const int size = getHdrSize_();
    if (writeFn(fd, buffer, size) != size) {
        qserrno = 2;
        return -2;
    }
    return 0;
}

extern "C" char* recvMsgBody_(int sock, int* length) {
    char raw[QRT_HEADER_MAX];
    XDR xdrs;
    xdrmem_create(&xdrs, raw, sizeof(raw), XDR_DECODE);
    QrtHeader header{};
    int rc = readDecodeHdr_(sock, raw, b_read_fix, &xdrs, &header);
    destroy(&xdrs);
    if (rc < 0) {
        qserrno = 2;
        *length = -1;
        return nullptr;
    }
    // The peer's length is bounded before anything is allocated.
    if (header.length > kMaxBody) {
        qserrno = 84;
        *length = -1;
        return nullptr;
    }
    *length = static_cast<int>(header.length);
    if (header.length == 0) {
        qserrno = 0;
        return nullptr;
    }
    char* body = static_cast<char*>(std::malloc(header.length));
    if (!body) {
        qserrno = 23;
        return nullptr;
    }
    if (b_read_fix(sock, body, *length) != *length) {
        std::free(body);
        qserrno = 2;
        return nullptr;
    }
    return body;
}
