// Administration records: role and entry lists, consumer trees, consumers,
// kind entries, the replies of operations 2 and 12, the hash table writer
// and the release functions.
#include "ank/install/hux/rud/rud_codec_util.h"
#include "ank/install/hux/rud/rud_query.h"

using namespace rud_codec;

namespace {

bool rudAdminRecordsText(XDR* xdrs, char*& value) { return xdr_rudstring_(xdrs, &value) != 0; }
bool rudAdminRecordsWord(XDR* xdrs, int32_t& value) { return xdr_int(xdrs, &value) != 0; }
bool texts(XDR* xdrs, int32_t& count, char**& array) {
    if (!codeCount(xdrs, count, array, 4) || !codeElements(count, array, [&](char*& t) { return rudAdminRecordsText(xdrs, t); }))
        return false;
    releaseArray(xdrs, array);
    return true;
}

template <typename T>
bool sizedList(XDR* xdrs, int32_t& count, T*& array, PacketHeader* h, int (*codec)(XDR*, T*, PacketHeader*)) {
    if (!codeCount(xdrs, count, array, 8) || !codeElements(count, array, [&](T& e) { return sized(xdrs, &e, h, codec); }))
        return false;
    releaseArray(xdrs, array);
    return true;
}

bool roleListFields(XDR* xdrs, rud_rolelist_t* r, PacketHeader* h) { return sizedList(xdrs, r->count, r->roles, h, xdr_rud_role_); }
bool text5ListFields(XDR* xdrs, rud_text5list_t* r, PacketHeader* h) {
    return sizedList(xdrs, r->count, r->entries, h, xdr_rud_text5_);
}

bool namedSlotsFields(XDR* xdrs, rud_namedslots_t* r, PacketHeader* h) {
    if (!rudAdminRecordsText(xdrs, r->path) || !codeCount(xdrs, r->count, r->entries, 8) ||
        !codeElements(r->count, r->entries, [&](rud_hostslots_t& s) { return xdr_rud_hostslots_(xdrs, &s, h) != 0; }))
        return false;
    releaseArray(xdrs, r->entries);
    return true;
}

bool entryDetailFields(XDR* xdrs, rud_entrydetail_t* r, PacketHeader* h) {
    return h && rudAdminRecordsText(xdrs, r->text1) && rudAdminRecordsText(xdrs, r->text2) && rudAdminRecordsWord(xdrs, r->word1) && rudAdminRecordsWord(xdrs, r->word2) &&
           rudAdminRecordsText(xdrs, r->text3) && sizedList(xdrs, r->pairCount, r->pairs, h, xdr_rud_textint_);
}
int entryDetailByPointer(XDR* xdrs, rud_entrydetail_t** r, PacketHeader* h) {
    return byPointer(xdrs, r, h, xdr_rud_entrydetail_);
}

bool entryFields(XDR* xdrs, rud_entry_t* r, PacketHeader* h) {
    return rudAdminRecordsText(xdrs, r->text1) && rudAdminRecordsText(xdrs, r->text2) && rudAdminRecordsWord(xdrs, r->word1) && rudAdminRecordsWord(xdrs, r->word2) &&
           entryDetailByPointer(xdrs, &r->detail, h);
}

bool consumerFields(XDR* xdrs, rud_consumer_t* r, PacketHeader*) {
    return rudAdminRecordsText(xdrs, r->name) && texts(xdrs, r->count1, r->list1) && texts(xdrs, r->count2, r->list2) &&
           texts(xdrs, r->count3, r->list3) && rudAdminRecordsText(xdrs, r->text) && rudAdminRecordsWord(xdrs, r->word1) && rudAdminRecordsWord(xdrs, r->word2);
}

// Its own order: kind, rudAdminRecordsWord 1, rudAdminRecordsWord 2, rudAdminRecordsText 2, rudAdminRecordsText 1, rudAdminRecordsText 3, the pairs.
bool kindEntryFields(XDR* xdrs, rud_kindentry_t* r, PacketHeader* h) {
    return xdr_enum(xdrs, &r->kind) && rudAdminRecordsWord(xdrs, r->word1) && rudAdminRecordsWord(xdrs, r->word2) && rudAdminRecordsText(xdrs, r->text2) &&
           rudAdminRecordsText(xdrs, r->text1) && rudAdminRecordsText(xdrs, r->text3) && sizedList(xdrs, r->pairCount, r->pairs, h, xdr_rud_textpair_);
}
int kindEntryInPlace(XDR* xdrs, rud_kindentry_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, kindEntryInPlace, kindEntryFields);
}

// Record arrays given as (array, count): a failed decode releases it all.
template <typename T>
int recordArray(XDR* xdrs, T** array, int32_t* count, PacketHeader* h, int (*codec)(XDR*, T*, PacketHeader*),
                bool lengthPrefixed) {
    if (!array || !count) return 0;
    T* elements = *array;
    int32_t n = *count;
    bool ok = codeCount(xdrs, n, elements, 8);
    if (xdrs->x_op == XDR_DECODE) {
        *array = elements;
        *count = n;
    }
    ok = ok && codeElements(n, elements, [&](T& e) { return lengthPrefixed ? sized(xdrs, &e, h, codec) : codec(xdrs, &e, h) != 0; });
    if (ok && xdrs->x_op != XDR_FREE) return 1;
    if (xdrs->x_op == XDR_ENCODE) return 0;
    XDR freeing;
    xdrmem_create(&freeing, nullptr, 0, XDR_FREE);
    for (int32_t i = 0; *array && i < *count; ++i) codec(&freeing, &(*array)[i], h);
    std::free(*array);
    *array = nullptr;
    *count = 0;
    return xdrs->x_op == XDR_FREE ? 1 : 0;
}

bool op2DataFields(XDR* xdrs, rud_op2data_t* r, PacketHeader*) {
    bool ok = rudAdminRecordsWord(xdrs, r->word1) && xdr_hyper(xdrs, reinterpret_cast<int64_t*>(&r->double1));
    for (int32_t& w : r->words2to4) ok = ok && rudAdminRecordsWord(xdrs, w);
    ok = ok && xdr_hyper(xdrs, reinterpret_cast<int64_t*>(&r->double2));
    for (int32_t& w : r->words5to9) ok = ok && rudAdminRecordsWord(xdrs, w);
    return ok;
}
int op2DataInPlace(XDR* xdrs, rud_op2data_t* r, PacketHeader* h) { return inPlace(xdrs, r, h, op2DataInPlace, op2DataFields); }

bool op2MemberFields(XDR* xdrs, rud_op2member_t* r, PacketHeader* h) {
    if (!rudAdminRecordsText(xdrs, r->text1) || !rudAdminRecordsText(xdrs, r->text2)) return false;
    int32_t present = r->data ? 1 : 0;
    if (xdrs->x_op != XDR_FREE && !xdr_bool(xdrs, &present)) return false;
    if ((present || xdrs->x_op == XDR_FREE) && !byPointer(xdrs, &r->data, h, op2DataInPlace)) return false;
    return rudAdminRecordsWord(xdrs, r->word);
}
int op2MemberInPlace(XDR* xdrs, rud_op2member_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, op2MemberInPlace, op2MemberFields);
}

bool op2EntryFields(XDR* xdrs, rud_op2entry_t* r, PacketHeader* h) {
    if (!rudAdminRecordsText(xdrs, r->text1) || !rudAdminRecordsText(xdrs, r->text2) || !rudAdminRecordsWord(xdrs, r->word) ||
        !codeCount(xdrs, r->memberCount, r->members, 20) ||
        !codeElements(r->memberCount, r->members, [&](rud_op2member_t& m) { return op2MemberInPlace(xdrs, &m, h) != 0; }))
        return false;
    releaseArray(xdrs, r->members);
    return true;
}
int op2EntryInPlace(XDR* xdrs, rud_op2entry_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, op2EntryInPlace, op2EntryFields);
}

bool op12EntryFields(XDR* xdrs, rud_op12entry_t* r, PacketHeader*) {
    return rudAdminRecordsText(xdrs, r->text1) && rudAdminRecordsText(xdrs, r->text2) && rudAdminRecordsWord(xdrs, r->words1to3[0]) &&
           rudAdminRecordsWord(xdrs, r->words1to3[1]) && rudAdminRecordsWord(xdrs, r->words1to3[2]) && rudAdminRecordsText(xdrs, r->text3) && rudAdminRecordsWord(xdrs, r->word4);
}
int op12EntryInPlace(XDR* xdrs, rud_op12entry_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, op12EntryInPlace, op12EntryFields);
}

template <typename T>
void freeWith(int (*codec)(XDR*, T*, PacketHeader*), T* record) {
    if (!record) return;
    PacketHeader h{};
    h.version = PACKET_HEADER_VERSION;
    xdr_free_(reinterpret_cast<rudxdrproc_t>(codec), record, &h);
}

}  // namespace

extern "C" int xdr_rud_rolelist_(XDR* xdrs, rud_rolelist_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_rolelist_, roleListFields);
}
extern "C" int xdr_rud_text5list_(XDR* xdrs, rud_text5list_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_text5list_, text5ListFields);
}
extern "C" int xdr_rud_namedslots_(XDR* xdrs, rud_namedslots_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_namedslots_, namedSlotsFields);
}
extern "C" int xdr_rud_entrydetail_(XDR* xdrs, rud_entrydetail_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_entrydetail_, entryDetailFields);
}
extern "C" int xdr_rud_entry_(XDR* xdrs, rud_entry_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_entry_, entryFields);
}
extern "C" int xdr_rud_namedslotsarray_(XDR* xdrs, rud_namedslots_t** array, int32_t* count, PacketHeader* h) {
    return recordArray(xdrs, array, count, h, xdr_rud_namedslots_, false);
}
extern "C" int xdr_rud_entryarray_(XDR* xdrs, rud_entry_t** array, int32_t* count, PacketHeader* h) {
    return recordArray(xdrs, array, count, h, xdr_rud_entry_, true);
}
extern "C" int xdr_rud_consumer_(XDR* xdrs, rud_consumer_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_consumer_, consumerFields);
}
extern "C" int xdr_rud_kindentry_(XDR* xdrs, rud_kindentry_t** r, PacketHeader* h) {
    return byPointer(xdrs, r, h, kindEntryInPlace);
}

extern "C" int xdr_rud_hashtable_(XDR* xdrs, HashTab* table, PacketHeader*) {
    if (!table || xdrs->x_op != XDR_ENCODE) return 0;
    int32_t count = table->entries;
    if (!xdr_int(xdrs, &count)) return 0;
    HashWalk walk;
    hashWalkInit_(table, &walk);
    int ok = 1;
    // The walk's current entry tells the end: an inner value may be 0.
    for (hashWalkNext_(&walk); ok && walk.current; hashWalkNext_(&walk)) {
        auto* inner = static_cast<HashTab*>(walk.current->value);
        int32_t innerCount = inner ? inner->entries : 0;
        ok = xdr_rudstring_(xdrs, &walk.current->key) && xdr_int(xdrs, &innerCount);
        if (!inner) continue;
        HashWalk innerWalk;
        hashWalkInit_(inner, &innerWalk);
        for (hashWalkNext_(&innerWalk); ok && innerWalk.current; hashWalkNext_(&innerWalk)) {
            int32_t value = static_cast<int32_t>(reinterpret_cast<intptr_t>(innerWalk.current->value));
            ok = xdr_rudstring_(xdrs, &innerWalk.current->key) && xdr_int(xdrs, &value);
        }
        hashWalkClear_(&innerWalk);
    }
    hashWalkClear_(&walk);
    return ok;
}

extern "C" int decodeOp2Reply_(XDR* xdrs, PacketHeader* h, rud_op2entry_t** entries, int32_t* count) {
    *entries = nullptr;
    *count = 0;
    if (xdrs->x_op != XDR_DECODE) return 0;
    int32_t received = 0;
    if (!xdr_int(xdrs, &received) || !rudCountFits_(xdrs, received > 0 ? received : 0, 16)) return 0;
    // No entries still give one empty entry to the caller.
    const int32_t slots = received > 0 ? received : 1;
    auto* array = static_cast<rud_op2entry_t*>(std::calloc(static_cast<size_t>(slots), sizeof(rud_op2entry_t)));
    if (!array) return 0;
    for (int32_t i = 0; i < received; ++i) {
        if (!op2EntryInPlace(xdrs, &array[i], h)) {
            freeOp2Entries_(array, i);
            return 0;
        }
    }
    *entries = array;
    *count = received > 0 ? received : 0;
    return 1;
}

extern "C" void freeOp2Entries_(rud_op2entry_t* entries, int32_t count) {
    for (int32_t i = 0; entries && i < count; ++i) freeWith(op2EntryInPlace, &entries[i]);
    std::free(entries);
}

extern "C" int decodeOp12Reply_(XDR* xdrs, PacketHeader* h, rud_op12entry_t** entries, int32_t* count) {
    *entries = nullptr;
    *count = -1;
    if (xdrs->x_op != XDR_DECODE) return 0;
    int32_t received = 0;
    if (!xdr_int(xdrs, &received) || !rudCountFits_(xdrs, received > 0 ? received : 0, 28)) return 0;
    if (received <= 0) {
        *count = 0;
        return 1;
    }
    auto* array = static_cast<rud_op12entry_t*>(std::calloc(static_cast<size_t>(received), sizeof(rud_op12entry_t)));
    if (!array) return 0;
    for (int32_t i = 0; i < received; ++i) {
        if (!op12EntryInPlace(xdrs, &array[i], h)) {
            freeOp12Entries_(array, i);
            return 0;
        }
    }
    *entries = array;
    *count = received;
    return 1;
}

extern "C" void freeOp12Entries_(rud_op12entry_t* entries, int32_t count) {
    for (int32_t i = 0; entries && i < count; ++i) freeWith(op12EntryInPlace, &entries[i]);
    std::free(entries);
}

extern "C" void rud_destroy_uname(rud_uname_t* uname) {
    if (!uname) return;
    std::free(uname->clusterName);
    std::free(uname->text2);
    std::free(uname);
}
extern "C" void rud_destroy_hostinfolist(rud_hostinfolist_t* list) { freeWith(xdr_rud_hostinfolist_, list); }
extern "C" void rud_destroy_textinttext(rud_textinttext_t* record) { freeWith(xdr_rud_textinttext_, record); }
extern "C" void rud_destroy_role(rud_role_t* role) { freeWith(xdr_rud_role_, role); }
extern "C" void rud_destroy_rolelist(rud_rolelist_t* list) { freeWith(xdr_rud_rolelist_, list); }
extern "C" void rud_destroy_role_array(rud_role_t** roles, int32_t count) {
    for (int32_t i = 0; roles && i < count; ++i) {
        rud_destroy_role(roles[i]);
        std::free(roles[i]);
    }
    std::free(roles);
}
extern "C" void rud_destroy_text5(rud_text5_t* record) { freeWith(xdr_rud_text5_, record); }
extern "C" void rud_destroy_text5list(rud_text5list_t* list) { freeWith(xdr_rud_text5list_, list); }
extern "C" void rud_destroy_consumer(rud_consumer_t* consumer) { freeWith(xdr_rud_consumer_, consumer); }
extern "C" void rud_destroy_inttext(rud_inttext_t* record) { freeWith(xdr_rud_inttext_, record); }
extern "C" void rud_destroy_text_array(char** array, int32_t count) {
    for (int32_t i = 0; array && i < count; ++i) std::free(array[i]);
    std::free(array);
}
extern "C" void rud_destroy_inttext_array(rud_inttext_t* records, int32_t count) {
    for (int32_t i = 0; records && i < count; ++i) rud_destroy_inttext(&records[i]);
    std::free(records);
}
extern "C" void rud_destroy_namedslots(rud_namedslots_t* slots) { freeWith(xdr_rud_namedslots_, slots); }
extern "C" void rud_destroy_namedslots_array(rud_namedslots_t* array, int32_t count) {
    for (int32_t i = 0; array && i < count; ++i) rud_destroy_namedslots(&array[i]);
    std::free(array);
}
extern "C" void rud_destroy_entry_array(rud_entry_t* array, int32_t count) {
    for (int32_t i = 0; array && i < count; ++i) freeWith(xdr_rud_entry_, &array[i]);
    std::free(array);
}
extern "C" void rud_destroy_entrydetail(rud_entrydetail_t* detail) {
    freeWith(xdr_rud_entrydetail_, detail);
    std::free(detail);
}
extern "C" void rud_destroy_kindentry(rud_kindentry_t* entry) {
    if (!entry) return;
    freeWith(kindEntryInPlace, entry);
    entry->kind = 1;
}
extern "C" void rud_destroy_textwordstext(rud_textwordstext_t* record) { freeWith(xdr_rud_textwordstext_, record); }
