// The authentication record, the authentication text and the small record
// codecs of the message layer.
#include "auth_xdr.h"

#include "mox_xdr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

int valueSection(XDR* xdrs, void* value, QrtHeader*, void*) { return xdr_int(xdrs, static_cast<int32_t*>(value)); }

int tripleSection(XDR* xdrs, void* entry, QrtHeader*, void*) {
    return xdr_tripleEntry_(xdrs, static_cast<QrtTripleEntry*>(entry));
}

int roundedDown(size_t n) { return static_cast<int>(n & ~static_cast<size_t>(3)); }

int stringSize(const char* text, int absent) {
    return text ? roundedDown(std::strlen(text) + 1) + absent : absent;
}

void freeTripleEntries(QrtTripleList* list, int count) {
    XDR freeing{};
    freeing.x_op = XDR_FREE;
    for (int i = 0; i < count; ++i) xdr_tripleEntry_(&freeing, &list->entries[i]);
    std::free(list->entries);
    list->entries = nullptr;
}

}  // namespace

extern "C" void packMsgHeader_(uint32_t* words, const struct QrtHeader* h) {
    words[0] = (static_cast<uint32_t>(static_cast<uint16_t>(h->opCode)) << 16) | h->refCode;
    words[1] = (static_cast<uint32_t>(h->version) << 24) | (static_cast<uint32_t>(h->reserved8) << 16) | h->reserved16;
    words[2] = h->length;
    words[3] = h->flags;
}

extern "C" int xdr_authRecord_(XDR* xdrs, struct QrtAuthRecord* record, struct QrtHeader* header) {
    if (xdrs->x_op == XDR_FREE) {
        if (record->kind == 2) {
            std::free(record->data);
            record->data = nullptr;
        }
        return 1;
    }
    const bool decode = xdrs->x_op == XDR_DECODE;
    if (decode) {
        record->userName[0] = '\0';
        record->data = nullptr;
    }
    char* name = record->userName;
    if (!xdr_int(xdrs, &record->uid) || !xdr_int(xdrs, &record->gid) ||
        !xdr_string(xdrs, &name, QRT_AUTH_NAME - 1) || !xdr_int(xdrs, &record->kind))
        return 0;
    if (record->kind == 2) {
        uint32_t length = static_cast<uint32_t>(record->length);
        // xdr_bytes checks the length against the bytes present before it
        // allocates.
        if (!xdr_bytes(xdrs, &record->data, &length, 0x7fffffff)) {
            if (decode) {
                std::free(record->data);
                record->data = nullptr;
            }
            return 0;
        }
        record->length = static_cast<int32_t>(length);
    } else if (record->kind == 3 || record->kind == 4) {
        char* room = record->inlineData;
        uint32_t length = static_cast<uint32_t>(record->length);
        if (!xdr_bytes(xdrs, &room, &length, QRT_AUTH_DATA)) return 0;
        record->length = static_cast<int32_t>(length);
    } else if (!xdr_lenPrefixed_(xdrs, &record->value, header, valueSection, nullptr)) {
        return 0;
    }
    if (!decode) {
        record->options = 1;
        return xdr_int(xdrs, &record->options);
    }
    if (header && header->version < 6) {
        record->options = -1;
        return 1;
    }
    if (!xdr_int(xdrs, &record->options)) {
        if (record->kind == 2) {
            std::free(record->data);
            record->data = nullptr;
        }
        return 0;
    }
    return 1;
}

extern "C" int authRecordSize_(const struct QrtAuthRecord* record) {
    if (!record) return 0;
    const int name = roundedDown(strnlen(record->userName, QRT_AUTH_NAME));
    if (record->kind >= 2 && record->kind <= 4)
        return name + roundedDown(static_cast<size_t>(record->length > 0 ? record->length : 0)) + 48;
    return name + 44;
}

extern "C" int xdr_ktext(XDR* xdrs, struct QrtKText* text) {
    if (xdrs->x_op == XDR_FREE) return 1;
    bool ok = xdr_int(xdrs, &text->length) != 0;
    if (ok && text->length != 0) {
        ok = text->length > 0 && text->length <= QRT_KTEXT_DATA &&
             xdr_opaque(xdrs, text->data, static_cast<uint32_t>(text->length));
    }
    if (!ok) {
        std::fprintf(stderr, "xdr_ktext: failed length %d\n", text->length);
        return 0;
    }
    if (xdrs->x_op == XDR_DECODE) text->trailing = 0;
    return 1;
}

extern "C" int xdr_shortsRecord_(XDR* xdrs, struct QrtShortsRecord* record) {
    if (xdrs->x_op == XDR_FREE) return 1;
    if (!xdr_int(xdrs, &record->first)) return 0;
    for (int16_t& value : record->shorts) {
        int32_t wide = value;
        if (!xdr_int(xdrs, &wide)) return 0;
        if (xdrs->x_op == XDR_DECODE) value = static_cast<int16_t>(wide);
    }
    int32_t unused = 0;
    if (!xdr_int(xdrs, &unused)) return 0;
    for (int32_t& word : record->words)
        if (!xdr_int(xdrs, &word)) return 0;
    return 1;
}

extern "C" int xdr_counted_(XDR* xdrs, struct QrtCounted* block) {
    if (xdrs->x_op == XDR_FREE) {
        std::free(block->bytes);
        block->bytes = nullptr;
        return 1;
    }
    if (!xdr_u_int(xdrs, &block->size)) return 0;
    if (block->size == 0) {
        block->bytes = nullptr;
        return 1;
    }
    if (xdrs->x_op == XDR_DECODE) {
        // The size is the peer's: it must fit in what is left before it
        // sizes an allocation.
        block->bytes = nullptr;
        if (block->size > static_cast<uint64_t>(xdrBytesLeft_(xdrs))) return 0;
        block->bytes = static_cast<char*>(std::malloc(block->size));
        if (!block->bytes) return 0;
    }
    uint32_t length = block->size;
    if (!xdr_bytes(xdrs, &block->bytes, &length, block->size)) {
        if (xdrs->x_op == XDR_DECODE) {
            std::free(block->bytes);
            block->bytes = nullptr;
        }
        return 0;
    }
    return 1;
}

extern "C" int tagListAppend_(struct QrtTagList* list, int32_t tag, const char* text) {
    char* copy = text ? strdup(text) : nullptr;
    if (!copy) return 0;
    list->pairs[list->count].tag = tag;
    list->pairs[list->count].text = copy;
    ++list->count;
    return 1;
}

extern "C" int xdr_tagList_(XDR* xdrs, struct QrtTagList* list) {
    if (xdrs->x_op == XDR_FREE) {
        tagListFree_(list);
        return 1;
    }
    const int32_t room = list->count;
    if (!xdr_int(xdrs, &list->count)) return 0;
    if (xdrs->x_op == XDR_DECODE && (list->count > room || !xdrCountFits_(xdrs, list->count, 8, room))) {
        // The caller's room (its count on entry) bounds a peer's count.
        list->count = 0;
        return 0;
    }
    for (int32_t i = 0; i < list->count; ++i) {
        if (!xdr_int(xdrs, &list->pairs[i].tag) || !xdr_stringAlloc_(xdrs, &list->pairs[i].text)) {
            if (xdrs->x_op == XDR_DECODE) {
                list->count = i;
                tagListFree_(list);
            }
            return 0;
        }
    }
    return 1;
}

extern "C" void tagListFree_(struct QrtTagList* list) {
    if (!list) return;
    for (int32_t i = 0; i < list->count; ++i) {
        std::free(list->pairs[i].text);
        list->pairs[i].text = nullptr;
    }
}

extern "C" int xdr_tripleEntry_(XDR* xdrs, struct QrtTripleEntry* entry) {
    if (xdrs->x_op == XDR_FREE) {
        for (char** text : {&entry->first, &entry->second, &entry->third}) {
            std::free(*text);
            *text = nullptr;
        }
        return 1;
    }
    if (xdrs->x_op == XDR_DECODE) std::memset(entry, 0, sizeof *entry);
    if (xdrs->x_op == XDR_ENCODE) entry->flags = (entry->second ? 1 : 0) | (entry->third ? 2 : 0);
    bool ok = xdr_int(xdrs, &entry->flags) && xdr_stringAlloc_(xdrs, &entry->first) &&
              (!(entry->flags & 1) || xdr_stringAlloc_(xdrs, &entry->second)) &&
              (!(entry->flags & 2) || xdr_stringAlloc_(xdrs, &entry->third));
    if (!ok && xdrs->x_op == XDR_DECODE) {
        XDR freeing{};
        freeing.x_op = XDR_FREE;
        xdr_tripleEntry_(&freeing, entry);
    }
    return ok ? 1 : 0;
}

extern "C" int xdr_tripleList_(XDR* xdrs, struct QrtTripleList* list, struct QrtHeader* header) {
    if (xdrs->x_op == XDR_FREE) {
        freeTripleEntries(list, list->count);
        std::free(list->name);
        list->name = nullptr;
        return 1;
    }
    const bool decode = xdrs->x_op == XDR_DECODE;
    if (decode) std::memset(list, 0, sizeof *list);
    if (!xdr_int(xdrs, &list->count) || !xdr_stringAlloc_(xdrs, &list->name)) return 0;
    if (decode) {
        if (!xdrCountFits_(xdrs, list->count, 12, 0x7fffffff)) {
            list->count = 0;
            return 0;
        }
        if (list->count > 0) {
            list->entries = static_cast<QrtTripleEntry*>(std::calloc(static_cast<size_t>(list->count),
                                                                     sizeof(QrtTripleEntry)));
            if (!list->entries) return 0;
        }
    }
    for (int32_t i = 0; i < list->count; ++i) {
        if (!xdr_lenPrefixed_(xdrs, &list->entries[i], header, tripleSection, nullptr)) {
            if (decode) {
                freeTripleEntries(list, i);
                list->count = 0;
            }
            return 0;
        }
    }
    return 1;
}

extern "C" int tripleSize_(const struct QrtTripleEntry* entry) {
    return stringSize(entry->first, 8) + stringSize(entry->second, 8) + stringSize(entry->third, 0) + 12;
}

extern "C" int tripleListSize_(const struct QrtTripleList* list) {
    int size = stringSize(list->name, 8) + 4;
    for (int32_t i = 0; i < list->count; ++i) size += tripleSize_(&list->entries[i]) + 4;
    return size;
}
