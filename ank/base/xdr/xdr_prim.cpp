// The primitive coders.
#include "ank/base/xdr/xdr.h"

#include "ank/base/support/qrt_log.h"

#include <cstdlib>
#include <cstring>

namespace {

const uint32_t kUnitSize = 4;
const uint32_t kNetobjMax = 1024;

// Only ever written: the padding of decoded items is read into it.
char g_scratch[kUnitSize];
const char kZeros[kUnitSize] = {0, 0, 0, 0};

int getWord(XDR* xdrs, int32_t* word) { return xdrs->x_ops->x_getlong(xdrs, word); }
int putWord(XDR* xdrs, int32_t word) { return xdrs->x_ops->x_putlong(xdrs, &word); }

// One word in either direction; freeing does nothing.
int codeWord(XDR* xdrs, int32_t* value) {
    switch (xdrs->x_op) {
    case XDR_ENCODE:
        return putWord(xdrs, *value);
    case XDR_DECODE:
        return getWord(xdrs, value);
    case XDR_FREE:
        return 1;
    }
    return 0;
}

// A value narrower than a word travels in one (signed ones sign-extended);
// a decoded word keeps only the value's own width.
template <typename Narrow>
int codeNarrow(XDR* xdrs, Narrow* value) {
    int32_t word = static_cast<int32_t>(*value);
    if (!codeWord(xdrs, &word)) return 0;
    *value = static_cast<Narrow>(word);
    return 1;
}

uint64_t padded(uint32_t length) { return (static_cast<uint64_t>(length) + kUnitSize - 1) / kUnitSize * kUnitSize; }

// A decoder checks a peer's length against the bytes still in the stream
// before it allocates for it. When they are not there, the stream is left
// failed as by a failed get of the padded item, which fails before it copies
// anything (a get of the bare length could succeed when only the padding is
// missing, and copy the peer's bytes over the scratch word).
bool bytesPresent(XDR* xdrs, uint32_t length) {
    const uint64_t needed = padded(length);
    if (xdrs->x_handy >= 0 && needed <= static_cast<uint64_t>(xdrs->x_handy)) return true;
    xdrs->x_ops->x_getbytes(xdrs, g_scratch, needed > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(needed));
    return false;
}

}  // namespace

extern "C" {

int xdr_void(void) { return 1; }

int xdr_long(XDR* xdrs, int32_t* value) { return codeWord(xdrs, value); }

int xdr_u_long(XDR* xdrs, uint32_t* value) { return codeWord(xdrs, reinterpret_cast<int32_t*>(value)); }

int xdr_int(XDR* xdrs, int32_t* value) { return xdr_long(xdrs, value); }

int xdr_u_int(XDR* xdrs, uint32_t* value) { return xdr_u_long(xdrs, value); }

int xdr_enum(XDR* xdrs, int32_t* value) { return xdr_long(xdrs, value); }

int xdr_int32(XDR* xdrs, int32_t* value) { return codeWord(xdrs, value); }

int xdr_short(XDR* xdrs, int16_t* value) { return codeNarrow(xdrs, value); }

int xdr_u_short(XDR* xdrs, uint16_t* value) { return codeNarrow(xdrs, value); }

int xdr_char(XDR* xdrs, char* value) {
    int32_t word = static_cast<signed char>(*value);
    if (!xdr_int(xdrs, &word)) return 0;
    *value = static_cast<char>(word);
    return 1;
}

// The byte travels sign-extended (0xF0 as FF FF FF F0), as peers send it.
int xdr_u_char(XDR* xdrs, unsigned char* value) {
    uint32_t word = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*value)));
    if (!xdr_u_int(xdrs, &word)) return 0;
    *value = static_cast<unsigned char>(word);
    return 1;
}

int xdr_bool(XDR* xdrs, int32_t* value) {
    int32_t word;
    switch (xdrs->x_op) {
    case XDR_ENCODE:
        return putWord(xdrs, *value ? 1 : 0);
    case XDR_DECODE:
        if (!getWord(xdrs, &word)) return 0;
        *value = word ? 1 : 0;
        return 1;
    case XDR_FREE:
        return 1;
    }
    return 0;
}

int xdr_hyper(XDR* xdrs, int64_t* value) {
    int32_t high, low;
    switch (xdrs->x_op) {
    case XDR_ENCODE:
        high = static_cast<int32_t>(static_cast<uint64_t>(*value) >> 32);
        low = static_cast<int32_t>(static_cast<uint64_t>(*value) & 0xFFFFFFFFu);
        return putWord(xdrs, high) && putWord(xdrs, low);
    case XDR_DECODE:
        if (!getWord(xdrs, &high) || !getWord(xdrs, &low)) return 0;
        *value = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                                      static_cast<uint32_t>(low));
        return 1;
    case XDR_FREE:
        return 1;
    }
    return 0;
}

int xdr_opaque(XDR* xdrs, char* buffer, uint32_t length) {
    if (length == 0) return 1;
    uint32_t padding = (kUnitSize - length % kUnitSize) % kUnitSize;
    switch (xdrs->x_op) {
    case XDR_DECODE:
        if (!xdrs->x_ops->x_getbytes(xdrs, buffer, length)) return 0;
        return padding == 0 || xdrs->x_ops->x_getbytes(xdrs, g_scratch, padding);
    case XDR_ENCODE:
        if (!xdrs->x_ops->x_putbytes(xdrs, buffer, length)) return 0;
        return padding == 0 || xdrs->x_ops->x_putbytes(xdrs, kZeros, padding);
    case XDR_FREE:
        return 1;
    }
    return 0;
}

int xdr_bytes(XDR* xdrs, char** buffer, uint32_t* length, uint32_t maximum) {
    if (!xdr_u_int(xdrs, length)) return 0;
    uint32_t n = *length;
    if (n > maximum && xdrs->x_op != XDR_FREE) return 0;
    switch (xdrs->x_op) {
    case XDR_DECODE:
        if (n == 0) return 1;
        if (!bytesPresent(xdrs, n)) return 0;
        if (!*buffer) {
            *buffer = static_cast<char*>(std::malloc(n));
            if (!*buffer) {
                logMessage_(LOG_ERR, "xdr_string: out of memory");
                return 0;
            }
        }
        return xdr_opaque(xdrs, *buffer, n);
    case XDR_ENCODE:
        return xdr_opaque(xdrs, *buffer, n);
    case XDR_FREE:
        std::free(*buffer);
        *buffer = nullptr;
        return 1;
    }
    return 0;
}

int xdr_string(XDR* xdrs, char** text, uint32_t maximum) {
    uint32_t n = 0;
    switch (xdrs->x_op) {
    case XDR_ENCODE:
        n = static_cast<uint32_t>(std::strlen(*text));
        break;
    case XDR_FREE:
        if (!*text) return 1;
        n = static_cast<uint32_t>(std::strlen(*text));
        break;
    case XDR_DECODE:
        break;
    default:
        return 0;
    }
    if (!xdr_u_int(xdrs, &n)) return 0;
    if (n > maximum && xdrs->x_op != XDR_FREE) return 0;
    switch (xdrs->x_op) {
    case XDR_DECODE:
        if (n == UINT32_MAX) return 1;
        if (!bytesPresent(xdrs, n)) return 0;
        if (!*text) {
            *text = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
            if (!*text) {
                logMessage_(LOG_ERR, "xdr_string: out of memory");
                return 0;
            }
        }
        (*text)[n] = '\0';
        return xdr_opaque(xdrs, *text, n);
    case XDR_ENCODE:
        return xdr_opaque(xdrs, *text, n);
    case XDR_FREE:
        std::free(*text);
        *text = nullptr;
        return 1;
    }
    return 0;
}

int xdr_wrapstring(XDR* xdrs, char** text) { return xdr_string(xdrs, text, UINT32_MAX); }

int xdr_netobj(XDR* xdrs, struct netobj* object) {
    return xdr_bytes(xdrs, &object->n_bytes, &object->n_len, kNetobjMax);
}

int xdr_vector(XDR* xdrs, char* base, uint32_t count, uint32_t elementSize, xdrproc_t coder) {
    char* element = base;
    for (uint32_t i = 0; i < count; ++i, element += elementSize)
        if (!coder(xdrs, element)) return 0;
    return 1;
}

int xdr_union(XDR* xdrs, int32_t* discriminant, char* arm, const struct xdr_discrim* choices, xdrproc_t otherwise) {
    if (!xdr_enum(xdrs, discriminant)) return 0;
    for (const struct xdr_discrim* c = choices; c && c->proc; ++c)
        if (c->value == *discriminant) return c->proc(xdrs, arm);
    return otherwise ? otherwise(xdrs, arm) : 0;
}

void xdr_free(xdrproc_t coder, void* record) {
    XDR xdrs;
    xdrmem_create(&xdrs, nullptr, 0, XDR_FREE);
    coder(&xdrs, record);
}

void xdrFreeMsg_(xdrMsgProc_t coder, void* record, struct QrtHeader* header) {
    XDR xdrs;
    xdrmem_create(&xdrs, nullptr, 0, XDR_FREE);
    coder(&xdrs, record, header);
}

int xdrStringSize_(const char* text) {
    if (!text) return 4;
    return 4 + static_cast<int>(padded(static_cast<uint32_t>(std::strlen(text))));
}

}  // extern "C"
