// Coders of the protocol's generic records: bounded strings (with the
// extension list for long ones), a 16-byte value, and the words-and-texts
// record.
#include "qrt_header.h"

#include <cstdlib>
#include <cstring>

namespace {

const int32_t kLongTextKey = 20;
const uint32_t kAnyLength = 0x7fffffff;

// The last protocol version without the extension list.
const int kLastPlainVersion = 16;

}  // namespace

extern "C" int xdr_stringLen(XDR* xdrs, struct stringLen* text) {
    return xdr_string(xdrs, &text->name, static_cast<uint32_t>(text->len));
}

extern "C" int xdr_stringLenExt_(XDR* xdrs, struct stringLen* text, struct QrtHeader* header) {
    if (xdrs->x_op == XDR_FREE) return 1;
    const bool withList = header && header->version > kLastPlainVersion;
    if (xdrs->x_op == XDR_ENCODE) {
        const bool isLong = text->name && std::strlen(text->name) >= 256;
        char empty[1] = {'\0'};
        char* field = empty;
        if (isLong ? !xdr_string(xdrs, &field, 256) : !xdr_stringLen(xdrs, text)) return 0;
        if (!withList) return 1;
        int32_t count = isLong ? 1 : 0;
        if (!xdr_int(xdrs, &count)) return 0;
        if (!isLong) return 1;
        int32_t key = kLongTextKey;
        return xdr_int(xdrs, &key) && xdr_string(xdrs, &text->name, kAnyLength);
    }
    if (text->name) text->name[0] = '\0';
    if (!xdr_stringLen(xdrs, text)) return 0;
    if (!withList) return 1;
    int32_t count = 0;
    if (!xdr_int(xdrs, &count)) return 0;
    // Each entry is decoded from the stream, so a false count fails there.
    for (int32_t i = 0; i < count; ++i) {
        int32_t key = 0;
        char* value = nullptr;
        if (!xdr_int(xdrs, &key) || !xdr_string(xdrs, &value, kAnyLength)) {
            std::free(value);
            return 0;
        }
        if (key == kLongTextKey && text->name && text->len >= 0) {
            std::strncpy(text->name, value, static_cast<size_t>(text->len));
            text->name[text->len] = '\0';
        }
        std::free(value);
    }
    return 1;
}

extern "C" int xdr_quadWord_(XDR* xdrs, uint32_t words[4]) {
    for (int i = 0; i < 4; ++i)
        if (!xdr_u_int(xdrs, &words[i])) return 0;
    return 1;
}

extern "C" int xdr_wordsAndTexts_(XDR* xdrs, struct wordsAndTexts* record, struct QrtHeader* header) {
    (void)header;
    static char nameBuffer[65];
    for (int i = 0; i < 4; ++i)
        if (!xdr_int(xdrs, &record->words[i])) return 0;
    if (xdrs->x_op == XDR_DECODE) {
        nameBuffer[0] = '\0';
        record->name = nameBuffer;
    }
    if (xdrs->x_op == XDR_FREE) return 1;
    char* text = record->text;
    return xdr_string(xdrs, &record->name, 64) && xdr_string(xdrs, &text, 1024);
}
