// The building blocks of the orchestration client's records: texts, 64-bit
// values, length-prefixed sub-records, the request writer and the decode
// guards.
#include "ank/install/hux/rud/rud_xdr.h"

#include <cstdlib>
#include <cstring>

namespace {

uint32_t position(XDR* xdrs) { return xdrs->x_ops->x_getpostn(xdrs); }
int moveTo(XDR* xdrs, uint32_t at) { return xdrs->x_ops->x_setpostn(xdrs, at); }
// A negative x_handy counts as nothing left, so the length checks built on this fail.
int64_t bytesLeft(XDR* xdrs) { return xdrs->x_handy < 0 ? 0 : xdrs->x_handy; }

}  // namespace

// The product is taken in 64 bits, so a large count cannot wrap into a small one. The limit is
// inclusive: 3 elements of 8 bytes fit when exactly 24 bytes are left.
extern "C" int rudCountFits_(XDR* xdrs, int32_t count, uint32_t elementBytes) {
    if (count < 0) return 0;
    return static_cast<int64_t>(count) * elementBytes <= bytesLeft(xdrs) ? 1 : 0;
}

// Count and array are cleared before anything is read, so the record can still be released after a
// failure. Decoding the elements is left to the caller.
extern "C" int rudDecodeArray_(XDR* xdrs, int32_t* count, void** array, uint32_t elementSize,
                               uint32_t minimumWireBytes) {
    *array = nullptr;
    *count = 0;
    int32_t received = 0;
    if (!xdr_int(xdrs, &received)) return 0;
    // A negative count is taken as an empty array, not as a failure.
    if (received <= 0) return 1;
    if (!rudCountFits_(xdrs, received, minimumWireBytes)) return 0;
    // Zeroed, because a caller that fails half-way releases the whole array, and the elements it
    // never reached must hold null pointers.
    void* elements = std::calloc(static_cast<size_t>(received), elementSize);
    if (!elements) return 0;
    *array = elements;
    *count = received;
    return 1;
}

// The constant 0 lets a codec end with a single return of this call. When encoding, the record
// belongs to the caller and is left alone.
extern "C" int rudDecodeFailed_(XDR* xdrs, rudxdrproc_t codec, void* record, PacketHeader* header) {
    if (xdrs->x_op == XDR_DECODE) xdr_free_(codec, record, header);
    return 0;
}

extern "C" void xdr_free_(rudxdrproc_t codec, void* record, PacketHeader* header) {
    XDR freeing;
    // Freeing moves no bytes, so the stream needs no buffer.
    xdrmem_create(&freeing, nullptr, 0, XDR_FREE);
    codec(&freeing, record, header);
}

extern "C" int xdr_rudstring_(XDR* xdrs, char** text) {
    switch (xdrs->x_op) {
        case XDR_FREE:
            std::free(*text);
            *text = nullptr;
            return 1;
        case XDR_ENCODE: {
            char* sent = *text ? *text : const_cast<char*>("");
            return xdr_string(xdrs, &sent, static_cast<uint32_t>(std::strlen(sent)));
        }
        case XDR_DECODE: {
            *text = nullptr;
            // The length is only peeked at: xdr_string reads it again, so the reader goes back to
            // it. The bytes left then include that word, hence the 4 taken off: with 12 left, at
            // most 8 characters pass.
            const uint32_t start = position(xdrs);
            uint32_t length = 0;
            if (!xdr_u_int(xdrs, &length) || !moveTo(xdrs, start)) return 0;
            // The characters must be in the stream before they are given room.
            if (length > bytesLeft(xdrs) - 4) return 0;
            char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
            if (!buffer) return 0;
            if (!xdr_string(xdrs, &buffer, length)) {
                std::free(buffer);
                return 0;
            }
            *text = buffer;
            return 1;
        }
    }
    return 0;
}

extern "C" int xdr_rud_u64_(XDR* xdrs, uint64_t* value) {
    uint32_t low = static_cast<uint32_t>(*value), high = static_cast<uint32_t>(*value >> 32);
    if (!xdr_u_int(xdrs, &low) || !xdr_u_int(xdrs, &high)) return 0;
    if (xdrs->x_op == XDR_DECODE) *value = (static_cast<uint64_t>(high) << 32) | low;
    return 1;
}

extern "C" int xdr_rud_i64_(XDR* xdrs, int64_t* value) {
    uint64_t bits = static_cast<uint64_t>(*value);
    if (!xdr_rud_u64_(xdrs, &bits)) return 0;
    if (xdrs->x_op == XDR_DECODE) *value = static_cast<int64_t>(bits);
    return 1;
}

// Decoding keeps the low word and ignores the high one: -5 travels as FFFFFFFB FFFFFFFF and comes
// back from FFFFFFFB alone.
extern "C" int xdr_rud_long_(XDR* xdrs, int32_t* value) {
    int64_t wide = *value;
    if (!xdr_rud_i64_(xdrs, &wide)) return 0;
    if (xdrs->x_op == XDR_DECODE) *value = static_cast<int32_t>(static_cast<uint32_t>(wide));
    return 1;
}

extern "C" int xdr_sized_(XDR* xdrs, void* record, PacketHeader* header, rudxdrproc_t codec, void* extra) {
    auto body = [&](XDR* stream) {
        return extra ? reinterpret_cast<rudxdrprocx_t>(reinterpret_cast<void (*)(void)>(codec))(stream, record, header,
                                                                                                  extra)
                     : codec(stream, record, header);
    };
    if (xdrs->x_op == XDR_FREE) return body(xdrs);
    const uint32_t start = position(xdrs);
    int32_t length = 0;
    if (xdrs->x_op == XDR_ENCODE) {
        // A 0 holds the place of the length, which is known only after the body; it is then
        // overwritten. A body of 24 bytes gives 28.
        if (!xdr_int(xdrs, &length) || !body(xdrs)) return 0;
        const uint32_t end = position(xdrs);
        length = static_cast<int32_t>(end - start);
        return moveTo(xdrs, start) && xdr_int(xdrs, &length) && moveTo(xdrs, end);
    }
    if (!xdr_int(xdrs, &length)) return 0;
    // A length below 4 would move the reader back over what it has read;
    // one shorter than the body disowns bytes already taken as fields.
    if (length < 4 || length - 4 > bytesLeft(xdrs)) return 0;
    // The codec is not told the length, so what it used can be compared only afterwards.
    if (!body(xdrs)) return 0;
    if (position(xdrs) - start <= static_cast<uint32_t>(length) && moveTo(xdrs, start + static_cast<uint32_t>(length)))
        return 1;
    // The body went past its length: release what it decoded.
    XDR freeing;
    // The codec reported success and so has released nothing itself.
    xdrmem_create(&freeing, nullptr, 0, XDR_FREE);
    body(&freeing);
    return 0;
}

extern "C" int xdr_request_(XDR* xdrs, void* body, PacketHeader* header, rudxdrproc_t codec) {
    if (!xdrs || !header || xdrs->x_op != XDR_ENCODE) return 0;
    // The body is written first, behind room for the header, because the header carries the body's
    // length.
    if (!moveTo(xdrs, PACKET_HEADER_SIZE)) return 0;
    // Set before the codec runs, since codecs choose their fields by the version.
    header->version = PACKET_HEADER_VERSION;
    if (body && codec && !codec(xdrs, body, header)) return 0;
    const uint32_t end = position(xdrs);
    header->length = static_cast<int32_t>(end - PACKET_HEADER_SIZE);
    // Going back to the end makes the stream's position the size of the whole message.
    return moveTo(xdrs, 0) && xdr_packetHeader_(xdrs, header) && moveTo(xdrs, end);
}
