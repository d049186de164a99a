// The request header: strict-mode decision, wire words, check word,
// sequence numbers, and the header and whole-message coders.
#include "ank/base/msg/qrt_header.h"

#include "ank/base/msg/auth_xdr.h"

#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"

#include <strings.h>

namespace {

int g_strict = -1;  // undecided
int g_refCode = 0;
int g_tagCode = 1;

struct Words {
    uint32_t w[4];
};

Words pack(const QrtHeader& h) {
    Words words;
    words.w[0] = (static_cast<uint32_t>(static_cast<uint16_t>(h.opCode)) << 16) | h.refCode;
    words.w[1] = (static_cast<uint32_t>(h.version) << 24) | (static_cast<uint32_t>(h.reserved8) << 16) | h.reserved16;
    words.w[2] = h.length;
    words.w[3] = h.flags;
    return words;
}

void unpack(const Words& words, QrtHeader& h) {
    h.opCode = static_cast<int16_t>(static_cast<uint16_t>(words.w[0] >> 16));
    h.refCode = static_cast<uint16_t>(words.w[0] & 0xffff);
    h.version = static_cast<uint8_t>(words.w[1] >> 24);
    h.reserved8 = static_cast<uint8_t>((words.w[1] >> 16) & 0xff);
    h.reserved16 = static_cast<uint16_t>(words.w[1] & 0xffff);
    h.length = words.w[2];
    h.flags = words.w[3];
}

uint32_t checkWordOf(const Words& words, uint32_t seed) {
    return (words.w[0] ^ words.w[2] ^ seed) | (words.w[1] ^ words.w[3]);
}

int advance(int counter) { return counter >= 32759 ? 1 : counter + 1; }

uint32_t position(XDR* xdrs) { return xdrs->x_ops->x_getpostn(xdrs); }

}  // namespace

extern "C" int isStrictChecking_(void) {
    if (g_strict >= 0) return g_strict;
    initenv_(nullptr, nullptr);
    const char* value = qrtParams[QRT_STRICT_CHECKING_].paramValue;
    if (!value) value = qrtParams[QRT_SECURE_COMM_].paramValue;
    g_strict = value && strcasecmp(value, "y") == 0 ? 1 : 0;
    if (logclass & LC_COMM)
        logMessage_(LOG_DEBUG, g_strict ? "QRT uses strict checking" : "QRT uses normal communication");
    return g_strict;
}

extern "C" int getHdrSize_(void) { return isStrictChecking_() ? 24 : 16; }

extern "C" void initHeader_(struct QrtHeader* header) {
    header->version = QRT_HEADER_VERSION;
    header->refCode = 0;
    header->reserved8 = 0;
    header->reserved16 = 0;
    header->length = 0;
    header->flags = 0;
}

extern "C" void setCheckWord_(struct QrtHeader* header) {
    header->checkWord = checkWordOf(pack(*header), header->checkSeed);
}

extern "C" int verifyCheckWord_(const struct QrtHeader* header) {
    return header->checkWord == checkWordOf(pack(*header), header->checkSeed) ? 1 : 0;
}

extern "C" int nextRefCode_(void) {
    g_refCode = advance(g_refCode);
    return g_refCode;
}

extern "C" uint32_t* tagRefCode_(uint32_t* word) {
    *word |= static_cast<uint32_t>(g_tagCode) << 16;
    g_tagCode = advance(g_tagCode);
    return word;
}

extern "C" int xdr_msgHeader_(XDR* xdrs, struct QrtHeader* header) {
    const bool strict = isStrictChecking_() != 0;
    if (xdrs->x_op == XDR_FREE) return 1;
    if (xdrs->x_op == XDR_ENCODE) {
        header->version = QRT_HEADER_VERSION;
        Words words = pack(*header);
        for (uint32_t& w : words.w)
            if (!xdr_u_int(xdrs, &w)) return 0;
        if (!strict) return 1;
        header->checkWord = checkWordOf(words, header->checkSeed);
        return xdr_u_int(xdrs, &header->checkSeed) && xdr_u_int(xdrs, &header->checkWord);
    }
    Words words;
    for (uint32_t& w : words.w)
        if (!xdr_u_int(xdrs, &w)) return 0;
    unpack(words, *header);
    if (logclass & LC_XDRVERSION)
        logMessage_(LOG_DEBUG, "XDR Version of the operation(%d) is %d", header->opCode, header->version);
    if (!strict) return 1;
    if (!xdr_u_int(xdrs, &header->checkSeed) || !xdr_u_int(xdrs, &header->checkWord)) return 0;
    return header->checkWord == checkWordOf(words, header->checkSeed) ? 1 : 0;
}

extern "C" int encodeMsgHeader_(char* buffer, struct QrtHeader* header) {
    XDR xdrs;
    xdrmem_create(&xdrs, buffer, static_cast<uint32_t>(getHdrSize_()), XDR_ENCODE);
    int ok = xdr_msgHeader_(&xdrs, header);
    if (xdrs.x_ops->x_destroy) xdrs.x_ops->x_destroy(&xdrs);
    if (!ok) qserrno = 1;
    return ok ? 1 : 0;
}

extern "C" int xdr_encodeMsg_(XDR* xdrs, void* body, struct QrtHeader* header, xdrMsgProc_t coder, int options,
                              void* auth) {
    const uint32_t headerSize = static_cast<uint32_t>(getHdrSize_());
    if (!xdrs->x_ops->x_setpostn(xdrs, headerSize)) return 0;
    header->version = QRT_HEADER_VERSION;
    if (auth && !xdr_authRecord_(xdrs, static_cast<QrtAuthRecord*>(auth), header)) return 0;
    if (coder && !coder(xdrs, body, header)) return 0;
    const uint32_t end = position(xdrs);
    if (!(options & 0x1)) header->length = end - headerSize;
    if (!xdrs->x_ops->x_setpostn(xdrs, 0) || !xdr_msgHeader_(xdrs, header)) return 0;
    return xdrs->x_ops->x_setpostn(xdrs, end);
}
