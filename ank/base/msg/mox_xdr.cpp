// The message layer's small coders and the count checks of the decoders.
#include "ank/base/msg/mox_xdr.h"

#include "ank/base/support/qrt_log.h"

#include <cstdlib>
#include <cstring>

namespace {

const uint32_t kWorkBuffer = 512;

uint32_t moxXdrPosition(XDR* xdrs) { return xdrs->x_ops->x_getpostn(xdrs); }

}  // namespace

extern "C" int64_t xdrBytesLeft_(const XDR* xdrs) { return xdrs->x_handy > 0 ? xdrs->x_handy : 0; }

extern "C" int xdrCountFits_(const XDR* xdrs, int32_t count, int64_t minBytes, int64_t limit) {
    // A peer's count is checked before it sizes anything: a table's room and
    // the bytes that are really there bound it (divided, since a peer's sizes make minBytes too).
    if (count < 0 || count > limit || (minBytes > 0 && count > xdrBytesLeft_(xdrs) / minBytes)) {
        qserrno = 1;
        return 0;
    }
    return 1;
}

extern "C" int xdr_lenPrefixed_(XDR* xdrs, void* element, struct QrtHeader* header, xdrSectProc_t coder,
                                void* extra) {
    const uint32_t start = moxXdrPosition(xdrs);
    uint32_t length = 0;
    if (xdrs->x_op == XDR_ENCODE) {
        if (!xdrs->x_ops->x_setpostn(xdrs, start + 4)) return 0;
        if (!coder(xdrs, element, header, extra)) return 0;
        const uint32_t end = moxXdrPosition(xdrs);
        length = end - start;
        if (!xdrs->x_ops->x_setpostn(xdrs, start) || !xdr_u_int(xdrs, &length)) return 0;
        return xdrs->x_ops->x_setpostn(xdrs, end);
    }
    if (xdrs->x_op == XDR_FREE) return coder(xdrs, element, header, extra);
    if (!xdr_u_int(xdrs, &length)) return 0;
    if (length < 4 || length - 4 > static_cast<uint64_t>(xdrBytesLeft_(xdrs))) return 0;
    if (!coder(xdrs, element, header, extra)) return 0;
    // A coder that read past its section's end read the next one's bytes.
    if (moxXdrPosition(xdrs) <= start + length && xdrs->x_ops->x_setpostn(xdrs, start + length)) return 1;
    // The section failed after its element decoded: what the element holds goes, as a failed
    // element's own decode would have left nothing.
    XDR freeing;
    xdrmem_create(&freeing, nullptr, 0, XDR_FREE);
    coder(&freeing, element, header, extra);
    return 0;
}

extern "C" int xdr_stringArray_(XDR* xdrs, char** texts, uint32_t maximum, int32_t count) {
    if (count <= 0) return 1;
    if (xdrs->x_op == XDR_FREE) {
        for (int32_t i = 0; i < count; ++i) {
            std::free(texts[i]);
            texts[i] = nullptr;
        }
        return 1;
    }
    if (xdrs->x_op == XDR_ENCODE) {
        for (int32_t i = 0; i < count; ++i)
            if (!texts[i] || !xdr_string(xdrs, &texts[i], maximum)) return 0;
        return 1;
    }
    const uint32_t limit = maximum < kWorkBuffer - 1 ? maximum : kWorkBuffer - 1;
    char work[kWorkBuffer];
    for (int32_t i = 0; i < count; ++i) {
        char* cursor = work;
        work[0] = '\0';
        texts[i] = nullptr;
        if (!xdr_string(xdrs, &cursor, limit) || !(texts[i] = strdup(work))) {
            for (int32_t j = 0; j < i; ++j) {
                std::free(texts[j]);
                texts[j] = nullptr;
            }
            return 0;
        }
    }
    return 1;
}

extern "C" int xdr_word_(XDR* xdrs, uint32_t* word) { return xdr_u_long(xdrs, word); }

extern "C" int xdr_stringAlloc_(XDR* xdrs, char** text) {
    switch (xdrs->x_op) {
    case XDR_FREE:
        std::free(*text);
        *text = nullptr;
        return 1;
    case XDR_ENCODE:
        if (!*text) return 0;
        return xdr_string(xdrs, text, static_cast<uint32_t>(std::strlen(*text)) + 1);
    case XDR_DECODE:
        *text = nullptr;
        // xdr_string checks the length against the bytes present before it
        // allocates length + 1 bytes.
        if (!xdr_string(xdrs, text, 0x7fffffff)) {
            std::free(*text);
            *text = nullptr;
            return 0;
        }
        return 1;
    }
    return 0;
}

extern "C" int xdr_strIn_(XDR* xdrs, char* buffer, uint32_t maximum) {
    if (xdrs->x_op == XDR_FREE) return 1;
    if (xdrs->x_op == XDR_DECODE) buffer[0] = '\0';
    return xdr_string(xdrs, &buffer, maximum);
}

extern "C" int xdr_opaqueField_(XDR* xdrs, void* field, uint32_t size) {
    if (xdrs->x_op == XDR_FREE) return 1;
    char* bytes = static_cast<char*>(field);
    uint32_t length = size;
    if (xdrs->x_op == XDR_DECODE) std::memset(field, 0, size);
    return xdr_bytes(xdrs, &bytes, &length, size);
}

extern "C" int xdr_floatBits_(XDR* xdrs, float* value) {
    if (xdrs->x_op == XDR_FREE) return 1;
    int32_t bits = 0;
    std::memcpy(&bits, value, sizeof(bits));
    if (!xdr_int32(xdrs, &bits)) return 0;
    if (xdrs->x_op == XDR_DECODE) std::memcpy(value, &bits, sizeof(bits));
    return 1;
}
