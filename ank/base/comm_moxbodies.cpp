// Coders of the administration request bodies and the master look-up reply.

#include "comm_moxbodies.h"

#include "mox_xdr.h"
#include "qrt_log.h"

#include <cstdlib>
#include <cstring>

namespace {

// An empty XDR string takes its length word: the least a text can take.
constexpr int64_t kLeastText = 4;

// Entries may be null, since free accepts null; a half-filled array from calloc can thus be
// released with its full count.
void freeTexts(char** texts, int32_t count) {
    if (!texts) return;
    for (int32_t i = 0; i < count; ++i) std::free(texts[i]);
    std::free(texts);
}

// count texts, or count pairs of texts when values is given. Decoding
// allocates the arrays (qserrno 23 when memory runs out) after checking the
// count against the bytes left; a failure part way frees everything.
int codeTexts(XDR* xdrs, int32_t* count, char*** names, char*** values) {
    // The arrays are released by the count stored in the record, so a caller must leave count
    // unchanged between decoding and freeing.
    if (xdrs->x_op == XDR_FREE) {
        freeTexts(*names, *count);
        *names = nullptr;
        if (values) {
            freeTexts(*values, *count);
            *values = nullptr;
        }
        *count = 0;
        return 1;
    }
    if (!xdr_int(xdrs, count)) return 0;
    if (xdrs->x_op == XDR_ENCODE) {
        if (*count < 0 || (*count > 0 && (!*names || (values && !*values)))) return 0;
        // On the wire each name is followed directly by its value: count, name 0, value 0, name 1,
        // value 1. The decoding loop below has to keep the same order.
        for (int32_t i = 0; i < *count; ++i) {
            if (!xdr_stringAlloc_(xdrs, &(*names)[i])) return 0;
            if (values && !xdr_stringAlloc_(xdrs, &(*values)[i])) return 0;
        }
        return 1;
    }
    *names = nullptr;
    if (values) *values = nullptr;
    // The count is kept apart from the record because failed() frees by it and sets the record's
    // own count to 0.
    const int32_t wanted = *count;
    // The check comes before calloc so that a forged or damaged count cannot ask for a huge array.
    // Three pairs need at least 3 * 8 = 24 bytes, three single texts 12.
    if (!xdrCountFits_(xdrs, wanted, values ? 2 * kLeastText : kLeastText, INT32_MAX)) {
        *count = 0;
        return 0;
    }
    if (wanted == 0) return 1;
    auto failed = [&] {
        freeTexts(*names, wanted);
        *names = nullptr;
        if (values) {
            freeTexts(*values, wanted);
            *values = nullptr;
        }
        *count = 0;
        return 0;
    };
    *names = static_cast<char**>(std::calloc(wanted, sizeof(char*)));
    // calloc leaves unread entries null, which failed() relies on when a text in the middle cannot
    // be decoded.
    if (values) *values = static_cast<char**>(std::calloc(wanted, sizeof(char*)));
    if (!*names || (values && !*values)) {
        qserrno = 23;
        return failed();
    }
    for (int32_t i = 0; i < wanted; ++i) {
        if (!xdr_stringAlloc_(xdrs, &(*names)[i])) return failed();
        if (values && !xdr_stringAlloc_(xdrs, &(*values)[i])) return failed();
    }
    return 1;
}

}  // namespace

extern "C" int xdr_masterInfo_(XDR* xdrs, void* record, struct QrtHeader*) {
    masterInfo* info = static_cast<masterInfo*>(record);
    // The record holds its fields inline, so there is nothing to release.
    if (xdrs->x_op == XDR_FREE) return 1;
    if (xdrs->x_op == XDR_DECODE) std::memset(info->hostName, 0, sizeof(info->hostName));
    if (!xdr_strIn_(xdrs, info->hostName, MOX_MASTER_NAME_MAX)) return 0;
    if (!xdr_int(xdrs, &info->number)) return 0;
    // An XDR integer takes four bytes, so the 16-bit field travels through a 32-bit word; negative
    // numbers keep their sign.
    int32_t word = info->shortNumber;
    if (!xdr_int(xdrs, &word)) return 0;
    info->shortNumber = static_cast<int16_t>(word);
    return 1;
}

extern "C" int xdr_moxPairs_(XDR* xdrs, void* record, struct QrtHeader*) {
    moxPairs* pairs = static_cast<moxPairs*>(record);
    return codeTexts(xdrs, &pairs->count, &pairs->names, &pairs->values);
}

extern "C" int xdr_moxNames_(XDR* xdrs, void* record, struct QrtHeader*) {
    moxNames* names = static_cast<moxNames*>(record);
    return codeTexts(xdrs, &names->count, &names->names, nullptr);
}

extern "C" int xdr_moxNamedPairs_(XDR* xdrs, void* record, struct QrtHeader*) {
    moxNamedPairs* named = static_cast<moxNamedPairs*>(record);
    if (xdrs->x_op == XDR_FREE) {
        // The result is ignored so that the arrays are released in any case.
        xdr_stringAlloc_(xdrs, &named->name);
        return codeTexts(xdrs, &named->count, &named->names, &named->values);
    }
    if (!xdr_stringAlloc_(xdrs, &named->name)) return 0;
    if (codeTexts(xdrs, &named->count, &named->names, &named->values)) return 1;
    // codeTexts has already released its own arrays, which leaves the name decoded above. When
    // encoding, the name belongs to the caller and stays.
    if (xdrs->x_op == XDR_DECODE) {
        std::free(named->name);
        named->name = nullptr;
    }
    return 0;
}

extern "C" int xdr_moxName_(XDR* xdrs, void* record, struct QrtHeader*) {
    return xdr_stringAlloc_(xdrs, static_cast<char**>(record));
}

extern "C" int xdr_moxText_(XDR* xdrs, void* record, struct QrtHeader*) {
    moxText* text = static_cast<moxText*>(record);
    // A negative maximum would turn into a huge unsigned limit below, -1 into 4294967295.
    if (text->maximum <= 0) return 0;
    // xdr_string decodes into a buffer that is already there and puts a NUL after the text, so the
    // buffer needs maximum + 1 bytes. Clearing the first byte leaves an empty text if decoding
    // stops at the length.
    if (xdrs->x_op == XDR_DECODE && text->text) text->text[0] = '\0';
    return xdr_string(xdrs, &text->text, static_cast<uint32_t>(text->maximum));
}
