// Identity, host information, rudQueryRecordsText lists and the small records.
#include "ank/install/hux/rud/rud_codec_util.h"
#include "ank/install/hux/rud/rud_query.h"

using namespace rud_codec;

namespace {

bool rudQueryRecordsText(XDR* xdrs, char*& value) { return xdr_rudstring_(xdrs, &value) != 0; }
bool rudQueryRecordsWord(XDR* xdrs, int32_t& value) { return xdr_int(xdrs, &value) != 0; }

// Count and texts; decoding may leave one empty slot after them.
bool textList(XDR* xdrs, int32_t& count, char**& texts, bool emptySlot) {
    if (xdrs->x_op == XDR_DECODE) {
        int32_t received = 0;
        if (!rudQueryRecordsWord(xdrs, received)) return false;
        if (received < 0) received = 0;
        if (!rudCountFits_(xdrs, received, 4)) return false;
        if (received > 0 || emptySlot) {
            texts = static_cast<char**>(std::calloc(static_cast<size_t>(received) + (emptySlot ? 1 : 0), sizeof(char*)));
            if (!texts) return false;
        }
        count = received;
    } else if (!codeCount(xdrs, count, texts, 4)) {
        return false;
    }
    if (!codeElements(count, texts, [&](char*& t) { return rudQueryRecordsText(xdrs, t); })) return false;
    releaseArray(xdrs, texts);
    return true;
}

bool unameFields(XDR* xdrs, rud_uname_t* r, PacketHeader* h) {
    return rudQueryRecordsText(xdrs, r->clusterName) && rudQueryRecordsText(xdrs, r->text2) &&
           xdr_int32(xdrs, reinterpret_cast<int32_t*>(&r->version)) &&
           (!h || h->version < 4 || xdr_u_short(xdrs, &r->level));
}
int unameInPlace(XDR* xdrs, rud_uname_t* r, PacketHeader* h) { return inPlace(xdrs, r, h, unameInPlace, unameFields); }

bool hostQueryFields(XDR* xdrs, rud_hostquery_t* r, PacketHeader*) {
    return rudQueryRecordsText(xdrs, r->resReq) && textList(xdrs, r->hostCount, r->hostNames, true);
}

int hostInfoRow(XDR* xdrs, rud_hostinfo_t* r, PacketHeader* h, int32_t* attrCount) {
    return xdr_rud_hostinfo_(xdrs, r, h, attrCount);
}

bool hostInfoListFields(XDR* xdrs, rud_hostinfolist_t* r, PacketHeader* h) {
    if (!textList(xdrs, r->attrCount, r->attrNames, true)) return false;
    if (xdrs->x_op == XDR_DECODE) {
        int32_t received = 0;
        if (!rudQueryRecordsWord(xdrs, received)) return false;
        if (received < 0) received = 0;
        if (!rudCountFits_(xdrs, received, 12)) return false;
        r->hosts = static_cast<rud_hostinfo_t*>(std::calloc(static_cast<size_t>(received) + 1, sizeof(rud_hostinfo_t)));
        if (!r->hosts) return false;
        r->hostCount = received;
    } else if (!codeCount(xdrs, r->hostCount, r->hosts, 12)) {
        return false;
    }
    int32_t attrCount = r->attrCount;
    for (int32_t i = 0; r->hosts && i < r->hostCount; ++i)
        if (!xdr_sized_(xdrs, &r->hosts[i], h, reinterpret_cast<rudxdrproc_t>(reinterpret_cast<void (*)(void)>(hostInfoRow)), &attrCount))
            return false;
    releaseArray(xdrs, r->hosts);
    return true;
}

bool hostTypesFields(XDR* xdrs, rud_hosttypes_t* r, PacketHeader*) { return textList(xdrs, r->count, r->types, false); }
bool namedListFields(XDR* xdrs, rud_namedlist_t* r, PacketHeader*) {
    return rudQueryRecordsText(xdrs, r->name) && textList(xdrs, r->count, r->texts, false);
}

// Count, then (rudQueryRecordsText, rudQueryRecordsWord) pairs into two arrays; a failure cuts the count
// to the pairs decoded.
bool pairList(XDR* xdrs, int32_t& count, char**& texts, int32_t*& words) {
    if (!codeCount(xdrs, count, texts, 8) || !allocateAlso(xdrs, count, words)) return false;
    for (int32_t i = 0; texts && words && i < count; ++i) {
        if (!rudQueryRecordsText(xdrs, texts[i]) || !rudQueryRecordsWord(xdrs, words[i])) {
            if (xdrs->x_op == XDR_DECODE) count = i + 1;
            return false;
        }
    }
    releaseArray(xdrs, texts);
    releaseArray(xdrs, words);
    return true;
}

bool pairListsFields(XDR* xdrs, rud_pairlists_t* r, PacketHeader*) {
    return rudQueryRecordsWord(xdrs, r->word) && pairList(xdrs, r->count1, r->texts1, r->words1) &&
           pairList(xdrs, r->count2, r->texts2, r->words2);
}

bool keyValuesFields(XDR* xdrs, rud_keyvalues_t* r, PacketHeader*) {
    if (!codeCount(xdrs, r->count, r->keys, 8) || !allocateAlso(xdrs, r->count, r->values)) return false;
    for (int32_t i = 0; r->keys && r->values && i < r->count; ++i) {
        if (!rudQueryRecordsText(xdrs, r->keys[i]) || !rudQueryRecordsText(xdrs, r->values[i])) {
            if (xdrs->x_op == XDR_DECODE) r->count = i + 1;
            return false;
        }
    }
    releaseArray(xdrs, r->keys);
    releaseArray(xdrs, r->values);
    return true;
}

bool intFields(XDR* xdrs, rud_int_t* r, PacketHeader*) { return rudQueryRecordsWord(xdrs, r->value); }
bool textPairFields(XDR* xdrs, rud_textpair_t* r, PacketHeader*) { return rudQueryRecordsText(xdrs, r->text1) && rudQueryRecordsText(xdrs, r->text2); }
bool textIntFields(XDR* xdrs, rud_textint_t* r, PacketHeader*) { return rudQueryRecordsText(xdrs, r->text) && rudQueryRecordsWord(xdrs, r->word); }
bool intTextFields(XDR* xdrs, rud_inttext_t* r, PacketHeader*) { return rudQueryRecordsWord(xdrs, r->word) && rudQueryRecordsText(xdrs, r->text); }
bool intTextListFields(XDR* xdrs, rud_inttextlist_t* r, PacketHeader* h) {
    if (!codeCount(xdrs, r->count, r->items, 12) ||
        !codeElements(r->count, r->items, [&](rud_inttext_t& t) { return sized(xdrs, &t, h, xdr_rud_inttext_); }))
        return false;
    releaseArray(xdrs, r->items);
    return true;
}
bool textIntTextFields(XDR* xdrs, rud_textinttext_t* r, PacketHeader*) {
    return rudQueryRecordsText(xdrs, r->text1) && rudQueryRecordsWord(xdrs, r->word) && rudQueryRecordsText(xdrs, r->text2);
}
bool reallocFields(XDR* xdrs, rud_reallocreq_t* r, PacketHeader*) {
    return rudQueryRecordsText(xdrs, r->allocId) && rudQueryRecordsWord(xdrs, r->words[0]) && rudQueryRecordsWord(xdrs, r->words[1]) && rudQueryRecordsWord(xdrs, r->words[2]);
}
bool textWordsTextFields(XDR* xdrs, rud_textwordstext_t* r, PacketHeader*) {
    return rudQueryRecordsText(xdrs, r->text1) && rudQueryRecordsWord(xdrs, r->word1) && rudQueryRecordsWord(xdrs, r->word2) && rudQueryRecordsText(xdrs, r->text2);
}
bool roleFields(XDR* xdrs, rud_role_t* r, PacketHeader*) {
    return rudQueryRecordsText(xdrs, r->texts[0]) && rudQueryRecordsText(xdrs, r->texts[1]) && rudQueryRecordsText(xdrs, r->texts[2]);
}
bool text5Fields(XDR* xdrs, rud_text5_t* r, PacketHeader*) {
    for (char*& t : r->texts)
        if (!rudQueryRecordsText(xdrs, t)) return false;
    return true;
}

// The length, then the bytes counted again (that length may not exceed
// the first).
bool bytesFields(XDR* xdrs, rud_bytes_t* r, PacketHeader*) {
    if (!rudQueryRecordsWord(xdrs, r->length)) return false;
    if (xdrs->x_op == XDR_FREE) {
        std::free(r->bytes);
        r->bytes = nullptr;
        return true;
    }
    const uint32_t maximum = r->length > 0 ? static_cast<uint32_t>(r->length) : 0;
    if (xdrs->x_op == XDR_DECODE && maximum > 0) {
        if (!rudCountFits_(xdrs, r->length, 1)) return false;
        r->bytes = static_cast<char*>(std::malloc(maximum));
        if (!r->bytes) return false;
    }
    uint32_t length = maximum;
    return xdr_bytes(xdrs, &r->bytes, &length, maximum) != 0;
}

bool namedBytesFields(XDR* xdrs, rud_namedbytes_t* r, PacketHeader*) {
    if (!rudQueryRecordsText(xdrs, r->name) || !rudQueryRecordsWord(xdrs, r->length)) return false;
    if (xdrs->x_op == XDR_FREE) {
        std::free(r->bytes);
        r->bytes = nullptr;
        return true;
    }
    if (r->length <= 0) return false;
    if (xdrs->x_op == XDR_DECODE) {
        if (!rudCountFits_(xdrs, r->length, 1)) return false;
        r->bytes = static_cast<char*>(std::malloc(static_cast<size_t>(r->length)));
        if (!r->bytes) return false;
    }
    return r->bytes && xdr_opaque(xdrs, r->bytes, static_cast<uint32_t>(r->length));
}

}  // namespace

extern "C" int xdr_rud_uname_(XDR* xdrs, rud_uname_t** r, PacketHeader* h) { return byPointer(xdrs, r, h, unameInPlace); }
extern "C" int xdr_rud_hostquery_(XDR* xdrs, rud_hostquery_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_hostquery_, hostQueryFields);
}

extern "C" int xdr_rud_hostinfo_(XDR* xdrs, rud_hostinfo_t* r, PacketHeader* h, int32_t* attrCount) {
    const int32_t count = attrCount && *attrCount > 0 ? *attrCount : 0;
    if (xdrs->x_op == XDR_DECODE) std::memset(r, 0, sizeof(*r));
    bool ok = rudQueryRecordsText(xdrs, r->hostName) && rudQueryRecordsWord(xdrs, r->status);
    if (ok && xdrs->x_op == XDR_DECODE && count > 0) {
        ok = rudCountFits_(xdrs, count, 8) &&
             (r->values = static_cast<rud_value_t*>(std::calloc(static_cast<size_t>(count), sizeof(rud_value_t))));
    }
    for (int32_t i = 0; ok && r->values && i < count; ++i) ok = xdr_rud_value_(xdrs, &r->values[i], h) != 0;
    if (ok && xdrs->x_op != XDR_FREE) return 1;
    // Free mode, or a failed decode: every value, then the row.
    if (xdrs->x_op == XDR_ENCODE) return 0;
    XDR freeing;
    xdrmem_create(&freeing, nullptr, 0, XDR_FREE);
    for (int32_t i = 0; r->values && i < count; ++i) xdr_rud_value_(&freeing, &r->values[i], h);
    std::free(r->values);
    std::free(r->hostName);
    std::memset(r, 0, sizeof(*r));
    return xdrs->x_op == XDR_FREE ? 1 : 0;
}

extern "C" int xdr_rud_hostinfolist_(XDR* xdrs, rud_hostinfolist_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_hostinfolist_, hostInfoListFields);
}
extern "C" int xdr_rud_hosttypes_(XDR* xdrs, rud_hosttypes_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_hosttypes_, hostTypesFields);
}
extern "C" int xdr_rud_namedlist_(XDR* xdrs, rud_namedlist_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_namedlist_, namedListFields);
}
extern "C" int xdr_rud_pairlists_(XDR* xdrs, rud_pairlists_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_pairlists_, pairListsFields);
}
extern "C" int xdr_rud_keyvalues_(XDR* xdrs, rud_keyvalues_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_keyvalues_, keyValuesFields);
}
extern "C" int xdr_rud_int_(XDR* xdrs, rud_int_t* r, PacketHeader* h) { return inPlace(xdrs, r, h, xdr_rud_int_, intFields); }
extern "C" int xdr_rud_textpair_(XDR* xdrs, rud_textpair_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_textpair_, textPairFields);
}
extern "C" int xdr_rud_textpair2_(XDR* xdrs, char** text1, char** text2) {
    rud_textpair_t pair{*text1, *text2};
    const int result = xdr_rud_textpair_(xdrs, &pair, nullptr);
    *text1 = pair.text1;
    *text2 = pair.text2;
    return result;
}
extern "C" int xdr_rud_textint_(XDR* xdrs, rud_textint_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_textint_, textIntFields);
}
extern "C" int xdr_rud_inttext_(XDR* xdrs, rud_inttext_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_inttext_, intTextFields);
}
extern "C" int xdr_rud_inttextlist_(XDR* xdrs, rud_inttextlist_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_inttextlist_, intTextListFields);
}
extern "C" int xdr_rud_textinttext_(XDR* xdrs, rud_textinttext_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_textinttext_, textIntTextFields);
}
extern "C" int xdr_rud_reallocreq_(XDR* xdrs, rud_reallocreq_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_reallocreq_, reallocFields);
}
extern "C" int xdr_rud_textwordstext_(XDR* xdrs, rud_textwordstext_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_textwordstext_, textWordsTextFields);
}
extern "C" int xdr_rud_role_(XDR* xdrs, rud_role_t* r, PacketHeader* h) { return inPlace(xdrs, r, h, xdr_rud_role_, roleFields); }
extern "C" int xdr_rud_text5_(XDR* xdrs, rud_text5_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_text5_, text5Fields);
}
extern "C" int xdr_rud_bytes_(XDR* xdrs, rud_bytes_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_bytes_, bytesFields);
}
extern "C" int xdr_rud_namedbytes_(XDR* xdrs, rud_namedbytes_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_namedbytes_, namedBytesFields);
}

extern "C" int rudSizeHostQuery_(const rud_hostquery_t* query) {
    int size = rudSizeString_(query->resReq) + 4;
    for (int32_t i = 0; query->hostNames && i < query->hostCount; ++i) size += rudSizeString_(query->hostNames[i]);
    return size;
}

extern "C" int rudSizeBytes_(const rud_bytes_t* bytes) {
    return (bytes->length > 0 ? bytes->length & ~3 : 0) + 12;
}
