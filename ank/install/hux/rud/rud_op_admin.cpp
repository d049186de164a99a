// Queries and administration operations.
#include "ank/install/hux/rud/rud_op_util.h"

#include <cstdlib>
#include <cstring>
#include <string>

using namespace rud_op;

namespace {

bool startsWithSlash(const char* path) { return path && path[0] == '/'; }

// Every text of the list non-empty.
bool allNonEmpty(int32_t count, char** texts) {
    for (int32_t i = 0; i < count; ++i)
        if (!texts || !nonEmpty(texts[i])) return false;
    return true;
}

bool consumerValid(const char* path, const rud_consumer_t* consumer) {
    return startsWithSlash(path) && consumer && consumer->name && allNonEmpty(consumer->count1, consumer->list1) &&
           allNonEmpty(consumer->count2, consumer->list2) && (!consumer->text || *consumer->text);
}

int nameOnly(RudHandle* handle, int opCode, const char* name, int marks = NONE) {
    if (!handle || !name) return fail(1);
    return call(handle, opCode, [&](XDR* xdrs, PacketHeader*) { return text(xdrs, name); }, nullptr, marks);
}

int headerOnly(RudHandle* handle, int opCode) {
    if (!handle) return fail(1);
    return call(handle, opCode, nullptr, nullptr);
}

// A reply of one rud_text_t handed over as its text.
bool takeText(XDR* xdrs, PacketHeader* h, char** out) {
    rud_text_t* reply = nullptr;
    if (!xdr_rud_text_(xdrs, &reply, h)) return false;
    *out = reply->text;
    reply->text = nullptr;
    rud_free_text(reply);
    return true;
}

}  // namespace

extern "C" rud_op2entry_t* rud_op2(RudHandle* handle, int32_t* count) {
    if (!handle || !count) {
        fail(1);
        return nullptr;
    }
    rud_op2entry_t* entries = nullptr;
    if (call(handle, 2, nullptr, [&](XDR* xdrs, PacketHeader* h) { return decodeOp2Reply_(xdrs, h, &entries, count) != 0; }) < 0)
        return nullptr;
    return entries;
}

extern "C" char* rud_op2raw(RudHandle* handle) { return callRaw(handle, 2); }
extern "C" char* rud_op113(RudHandle* handle) { return callRaw(handle, 113); }
extern "C" char* rud_op115(RudHandle* handle) { return callRaw(handle, 115); }
extern "C" int rud_op22(RudHandle* handle) { return headerOnly(handle, 22); }
extern "C" int rud_op24(RudHandle* handle) { return headerOnly(handle, 24); }

extern "C" int rud_getHostInfo(RudHandle* handle, const rud_hostreq_t* query, rud_hostinfo_t** rows,
                               char*** attributeNames) {
    if (!handle || !query || !rows || !attributeNames) return fail(1);
    rud_hostquery_t sent{query->resReq ? query->resReq : const_cast<char*>(""), countTexts(query->hostNames),
                         query->hostNames};
    rud_hostinfolist_t list{};
    if (call(
            handle, 35, [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_hostquery_(xdrs, &sent, h) != 0; },
            [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_hostinfolist_(xdrs, &list, h) != 0; }) < 0)
        return -1;
    *rows = list.hosts;
    *attributeNames = list.attrNames;
    return list.hostCount;
}

extern "C" int rud_op37(RudHandle* handle, rud_namedlist_t* record) {
    if (!handle || !record) return fail(1);
    return call(handle, 37, nullptr, [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_namedlist_(xdrs, record, h) != 0; });
}

extern "C" int rud_getDefinedHostType(RudHandle* handle, rud_hosttypes_t* record) {
    if (!handle || !record) return fail(1);
    return call(handle, 39, nullptr, [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_hosttypes_(xdrs, record, h) != 0; });
}

extern "C" int rud_op41(RudHandle* handle, rud_pairlists_t* record) {
    if (!handle || !record) return fail(1);
    return call(
        handle, 41, nullptr, [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_pairlists_(xdrs, record, h) != 0; },
        ZERO_ERRNO);
}

extern "C" int rud_op43(RudHandle* handle, rud_textinttext_t* record) {
    if (!handle || !record || !record->text1) return fail(1);
    return call(handle, 43, [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_textinttext_(xdrs, record, h) != 0; },
                nullptr);
}

extern "C" int rud_getroles4user(RudHandle* handle, const char* user, rud_role_t** roles) {
    if (!handle || !user || !roles) return fail(1);
    rud_rolelist_t list{};
    if (call(
            handle, 49, [&](XDR* xdrs, PacketHeader*) { return text(xdrs, user); },
            [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_rolelist_(xdrs, &list, h) != 0; }) < 0)
        return -1;
    *roles = list.roles;
    return list.count;
}

extern "C" int rud_addconsumer(RudHandle* handle, const char* parentPath, rud_consumer_t* consumer) {
    if (!handle || !consumerValid(parentPath, consumer)) return fail(1);
    return call(
        handle, 53,
        [&](XDR* xdrs, PacketHeader* h) { return text(xdrs, parentPath) && xdr_rud_consumer_(xdrs, consumer, h); },
        nullptr, NOT_RESPONDING_25 | ZERO_ERRNO);
}

extern "C" int rud_removeconsumer(RudHandle* handle, const char* path) {
    if (!handle || !startsWithSlash(path) || std::strlen(path) < 2) return fail(1);
    return nameOnly(handle, 55, path, NOT_RESPONDING_25 | ZERO_ERRNO);
}

extern "C" int rud_modifyconsumer(RudHandle* handle, const char* path, rud_consumer_t* consumer) {
    if (!handle || !consumerValid(path, consumer) || std::strcmp(path, "/") == 0) return fail(1);
    // The last component of the path names the consumer.
    if (std::strcmp(std::strrchr(path, '/') + 1, consumer->name) != 0) return fail(1);
    return call(
        handle, 57, [&](XDR* xdrs, PacketHeader* h) { return text(xdrs, path) && xdr_rud_consumer_(xdrs, consumer, h); },
        nullptr, NOT_RESPONDING_25 | ZERO_ERRNO);
}

extern "C" int rud_op59(RudHandle* handle, const char* name, char** texts) {
    if (!handle || !name || !texts) return fail(1);
    return call(
        handle, 59,
        [&](XDR* xdrs, PacketHeader*) { return text(xdrs, name) && encodeTexts(xdrs, countTexts(texts), texts); },
        nullptr);
}

extern "C" int rud_op61(RudHandle* handle, const char* name) { return nameOnly(handle, 61, name); }
extern "C" int rud_op65(RudHandle* handle, const char* name) { return nameOnly(handle, 65, name); }
extern "C" int rud_op80(RudHandle* handle, const char* name) { return nameOnly(handle, 80, name); }
extern "C" int rud_op121(RudHandle* handle, const char* name) {
    return nameOnly(handle, 121, name, NOT_RESPONDING_25 | ZERO_ERRNO);
}

extern "C" int rud_op63(RudHandle* handle, const char* first, const char* second) {
    if (!handle || !first) return fail(1);
    return call(
        handle, 63, [&](XDR* xdrs, PacketHeader*) { return text(xdrs, first) && text(xdrs, second); }, nullptr);
}

extern "C" int rud_op67(RudHandle* handle, rud_int_t* record, char** out) {
    if (!handle || !record || !out) return fail(1);
    return call(
        handle, 67, [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_int_(xdrs, record, h) != 0; },
        [&](XDR* xdrs, PacketHeader* h) { return takeText(xdrs, h, out); }, NOT_RESPONDING_25);
}

extern "C" int rud_op74(RudHandle* handle, const char* const* name, rud_entry_t** list) {
    if (!handle || !name || !list) return fail(1);
    int32_t count = 0;
    if (call(
            handle, 74, [&](XDR* xdrs, PacketHeader*) { return text(xdrs, *name); },
            [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_entryarray_(xdrs, list, &count, h) != 0; }) < 0)
        return -1;
    return count;
}

extern "C" int rud_op76(RudHandle* handle, rud_text5_t* record) {
    if (!handle || !record || !nonEmpty(record->texts[0]) || !nonEmpty(record->texts[1])) return fail(1);
    return call(handle, 76, [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_text5_(xdrs, record, h) != 0; }, nullptr);
}

extern "C" int rud_op78(RudHandle* handle, rud_text5_t* record) {
    if (!handle || !record || !nonEmpty(record->texts[0])) return fail(1);
    return call(handle, 78, [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_text5_(xdrs, record, h) != 0; }, nullptr);
}

extern "C" int rud_op82(RudHandle* handle, rud_text5_t** list) {
    if (!handle || !list) return fail(1);
    rud_text5list_t reply{};
    if (call(
            handle, 82, nullptr, [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_text5list_(xdrs, &reply, h) != 0; },
            NOT_RESPONDING_25) < 0)
        return -1;
    *list = reply.entries;
    return reply.count;
}

extern "C" int rud_op84(RudHandle* handle, const char* name, rud_inttext_t** list) {
    if (!handle || !name || !list) return fail(1);
    rud_inttextlist_t reply{};
    if (call(
            handle, 84, [&](XDR* xdrs, PacketHeader*) { return text(xdrs, name); },
            [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_inttextlist_(xdrs, &reply, h) != 0; },
            NOT_RESPONDING_25) < 0)
        return -1;
    *list = reply.items;
    return reply.count;
}

extern "C" int rud_op86(RudHandle* handle, rud_inttext_t* record, char*** texts) {
    if (!handle || !record || !texts) return fail(1);
    int32_t count = 0;
    if (call(
            handle, 86, [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_inttext_(xdrs, record, h) != 0; },
            [&](XDR* xdrs, PacketHeader*) { return decodeTexts(xdrs, &count, texts); }, NOT_RESPONDING_25) < 0)
        return -1;
    return count;
}

namespace {

int op88or90(RudHandle* handle, int opCode, rud_inttext_t* record, int32_t value, const char* name) {
    if (!handle || !record || !name) return fail(1);
    return call(
        handle, opCode,
        [&](XDR* xdrs, PacketHeader* h) {
            return text(xdrs, name) && xdr_int(xdrs, &value) && xdr_rud_inttext_(xdrs, record, h);
        },
        nullptr, NOT_RESPONDING_25);
}

}  // namespace

extern "C" int rud_op88(RudHandle* handle, rud_inttext_t* record, int32_t value, const char* name) {
    return op88or90(handle, 88, record, value, name);
}
extern "C" int rud_op90(RudHandle* handle, rud_inttext_t* record, int32_t value, const char* name) {
    return op88or90(handle, 90, record, value, name);
}

extern "C" int rud_op96(RudHandle* handle, rud_kindentry_t* record) {
    if (!handle || !record) return fail(1);
    return call(handle, 96, [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_kindentry_(xdrs, &record, h) != 0; },
                nullptr);
}

extern "C" int rud_op98(RudHandle* handle, char** texts) {
    if (!handle) return fail(1);
    return call(
        handle, 98, [&](XDR* xdrs, PacketHeader*) { return encodeTexts(xdrs, countTexts(texts), texts); }, nullptr,
        NOT_RESPONDING_25 | ZERO_ERRNO);
}

extern "C" int rud_op102(RudHandle* handle, const char* name, char** out) {
    if (!handle || !name || !out) return fail(1);
    return call(
        handle, 102, [&](XDR* xdrs, PacketHeader*) { return text(xdrs, name); },
        [&](XDR* xdrs, PacketHeader*) { return xdr_rudstring_(xdrs, out) != 0; }, NOT_RESPONDING_25);
}

extern "C" int rud_op104(RudHandle* handle, char* path, const char* value) {
    if (!handle || !startsWithSlash(path)) return fail(1);
    const size_t length = std::strlen(path);
    if (length > 1 && path[length - 1] == '/') path[length - 1] = '\0';  // one trailing "/" removed
    if (std::strlen(path) < 2) return fail(1);
    rud_textpair_t pair{path, const_cast<char*>(value ? value : "")};
    return call(handle, 104, [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_textpair_(xdrs, &pair, h) != 0; },
                nullptr, NOT_RESPONDING_25);
}

extern "C" int rud_op111(RudHandle* handle, rud_text_t* record, char** out) {
    if (!handle || !record || !out) return fail(1);
    return call(
        handle, 111, [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_text_(xdrs, &record, h) != 0; },
        [&](XDR* xdrs, PacketHeader* h) { return takeText(xdrs, h, out); }, NOT_RESPONDING_25);
}

namespace {

int entryDetail(RudHandle* handle, int opCode, rud_entrydetail_t* record) {
    if (!handle || !record) return fail(1);
    return call(
        handle, opCode, [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_entrydetail_(xdrs, record, h) != 0; },
        nullptr, NOT_RESPONDING_25 | ZERO_ERRNO);
}

}  // namespace

extern "C" int rud_op117(RudHandle* handle, rud_entrydetail_t* record) { return entryDetail(handle, 117, record); }
extern "C" int rud_op119(RudHandle* handle, rud_entrydetail_t* record) { return entryDetail(handle, 119, record); }

extern "C" int rud_op123(RudHandle* handle, const char* first, const char* second, int32_t out[4]) {
    if (!handle || !first || !second || !out) return fail(1);
    return call(
        handle, 123, [&](XDR* xdrs, PacketHeader*) { return text(xdrs, first) && text(xdrs, second); },
        [&](XDR* xdrs, PacketHeader*) {
            for (int i = 0; i < 4; ++i)
                if (!xdr_int(xdrs, &out[i])) return false;
            return true;
        },
        NOT_RESPONDING_25);
}

extern "C" int rud_op125(RudHandle* handle, rud_keyvalues_t* record) {
    if (!handle || !record) return fail(1);
    return call(handle, 125, [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_keyvalues_(xdrs, record, h) != 0; },
                nullptr, NOT_RESPONDING_25 | ZERO_ERRNO);
}

extern "C" int rud_op127(RudHandle* handle, rud_textwordstext_t* record) {
    if (!handle || !record || !record->text1) return fail(1);
    return call(handle, 127,
                [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_textwordstext_(xdrs, record, h) != 0; }, nullptr);
}
