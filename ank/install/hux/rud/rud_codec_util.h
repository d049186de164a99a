#ifndef ANK_INSTALL_HUX_RUD_CODEC_UTIL_H
#define ANK_INSTALL_HUX_RUD_CODEC_UTIL_H

// Helpers of the record codecs (C++ only): arrays, and the in-place and
// pointer forms of the decode and free rules.

#include "ank/install/hux/rud/rud_xdr.h"

#include <cstdlib>
#include <cstring>

namespace rud_codec {

// The count word of an array: decoding allocates the zeroed array (checked
// against the bytes left first), encoding sends 0 for a missing array, free
// mode does nothing (releaseArray does).
template <typename T>
bool codeCount(XDR* xdrs, int32_t& count, T*& array, uint32_t minimumWireBytes) {
    if (xdrs->x_op == XDR_DECODE) {
        void* elements = nullptr;
        if (!rudDecodeArray_(xdrs, &count, &elements, sizeof(T), minimumWireBytes)) return false;
        array = static_cast<T*>(elements);
        return true;
    }
    if (xdrs->x_op == XDR_ENCODE) {
        int32_t sent = array ? count : 0;
        return xdr_int(xdrs, &sent) != 0;
    }
    return true;
}

// A second array of the same count (decoding allocates it).
template <typename T>
bool allocateAlso(XDR* xdrs, int32_t count, T*& array) {
    if (xdrs->x_op != XDR_DECODE || count <= 0) return true;
    array = static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
    return array != nullptr;
}

template <typename T>
void releaseArray(XDR* xdrs, T*& array) {
    if (xdrs->x_op != XDR_FREE) return;
    std::free(array);
    array = nullptr;
}

template <typename T, typename Element>
bool codeElements(int32_t count, T* array, Element element) {
    for (int32_t i = 0; array && i < count; ++i)
        if (!element(array[i])) return false;
    return true;
}

template <typename T>
bool sized(XDR* xdrs, T* record, PacketHeader* header, int (*codec)(XDR*, T*, PacketHeader*)) {
    return xdr_sized_(xdrs, record, header, reinterpret_cast<rudxdrproc_t>(codec), nullptr) != 0;
}

// The in-place form: decoding starts from zero, a failed decode and free
// mode leave the record zero.
template <typename T>
int inPlace(XDR* xdrs, T* record, PacketHeader* header, int (*self)(XDR*, T*, PacketHeader*),
            bool (*fields)(XDR*, T*, PacketHeader*)) {
    if (!record) return 0;
    if (xdrs->x_op == XDR_DECODE) std::memset(record, 0, sizeof(T));
    if (!fields(xdrs, record, header))
        return rudDecodeFailed_(xdrs, reinterpret_cast<rudxdrproc_t>(self), record, header);
    if (xdrs->x_op == XDR_FREE) std::memset(record, 0, sizeof(T));
    return 1;
}

// The pointer form: decoding allocates the record, free mode releases it.
template <typename T>
int byPointer(XDR* xdrs, T** record, PacketHeader* header, int (*inPlaceCodec)(XDR*, T*, PacketHeader*)) {
    switch (xdrs->x_op) {
        case XDR_FREE:
            if (*record) inPlaceCodec(xdrs, *record, header);
            std::free(*record);
            *record = nullptr;
            return 1;
        case XDR_ENCODE: return *record && inPlaceCodec(xdrs, *record, header);
        case XDR_DECODE:
            *record = static_cast<T*>(std::calloc(1, sizeof(T)));
            if (!*record) return 0;
            if (inPlaceCodec(xdrs, *record, header)) return 1;
            std::free(*record);
            *record = nullptr;
            return 0;
    }
    return 0;
}

}  // namespace rud_codec

#endif
