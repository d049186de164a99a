// Release and copy functions of the records the operations hand out.
#include "ank/install/hux/rud/rud_api.h"

#include <cstdlib>
#include <cstring>

namespace {

template <typename T>
void clearWith(int (*codec)(XDR*, T*, PacketHeader*), T* record) {
    if (!record) return;
    PacketHeader header;
    initPacketHeader_(&header);
    xdr_free_(reinterpret_cast<rudxdrproc_t>(codec), record, &header);
}

char* copyText(const char* text, bool* ok) {
    if (!text) return nullptr;
    char* copy = strdup(text);
    if (!copy) *ok = false;
    return copy;
}

char** copyTexts(int32_t count, char** texts, bool* ok) {
    if (!texts || count <= 0) return nullptr;
    char** copy = static_cast<char**>(std::calloc(static_cast<size_t>(count) + 1, sizeof(char*)));
    if (!copy) {
        *ok = false;
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i) copy[i] = copyText(texts[i], ok);
    return copy;
}

}  // namespace

extern "C" void rud_free_hostinfo(char** attributeNames, rud_hostinfo_t* rows) {
    rud_hostinfolist_t list{};
    while (attributeNames && attributeNames[list.attrCount]) ++list.attrCount;
    while (rows && rows[list.hostCount].hostName) ++list.hostCount;
    list.attrNames = attributeNames;
    list.hosts = rows;
    rud_destroy_hostinfolist(&list);
}

extern "C" void rud_clear_hosttypes(rud_hosttypes_t* types) { clearWith(xdr_rud_hosttypes_, types); }
extern "C" void rudFreeOp2List_(rud_op2entry_t* entries, int32_t count) { freeOp2Entries_(entries, count); }
extern "C" void rudClearNamedList_(rud_namedlist_t* list) { clearWith(xdr_rud_namedlist_, list); }
extern "C" void rudClearOp41Reply_(rud_pairlists_t* lists) { clearWith(xdr_rud_pairlists_, lists); }
extern "C" void rudClearValueList_(rud_attrlist_t* list) { clearWith(xdr_rud_attrlist_, list); }

extern "C" void rudFreeNamePairs_(rud_textpair_t* pairs, int32_t count) {
    for (int32_t i = 0; pairs && i < count; ++i) {
        std::free(pairs[i].text1);
        std::free(pairs[i].text2);
    }
    std::free(pairs);
}

extern "C" void rudClearNamedValue_(rud_hostslots_t* slots) {
    if (!slots) return;
    std::free(slots->hostName);
    slots->hostName = nullptr;
    slots->slots = 0;
}

// Deep copies: every text duplicated, lists element by element, a typed
// value's text only for the text type. Null for no source or no memory.
extern "C" rud_attrlist_t* rudCopyValueList_(const rud_attrlist_t* source) {
    if (!source) return nullptr;
    auto* copy = static_cast<rud_attrlist_t*>(std::calloc(1, sizeof(rud_attrlist_t)));
    bool ok = copy != nullptr;
    if (ok && source->attrs && source->count > 0) {
        copy->attrs = static_cast<rud_attr_t*>(std::calloc(static_cast<size_t>(source->count), sizeof(rud_attr_t)));
        ok = copy->attrs != nullptr;
        for (int32_t i = 0; ok && i < source->count; ++i) {
            copy->count = i + 1;
            copy->attrs[i].value = source->attrs[i].value;
            copy->attrs[i].name = copyText(source->attrs[i].name, &ok);
            copy->attrs[i].value.value.str = nullptr;
            if (source->attrs[i].value.type == RUD_VALUE_STRING)
                copy->attrs[i].value.value.str = copyText(source->attrs[i].value.value.str, &ok);
        }
    }
    if (!ok) {
        rudClearValueList_(copy);
        std::free(copy);
        return nullptr;
    }
    return copy;
}

extern "C" rud_consumer_t* rudCopyConsumer_(const rud_consumer_t* source) {
    if (!source) return nullptr;
    auto* copy = static_cast<rud_consumer_t*>(std::calloc(1, sizeof(rud_consumer_t)));
    if (!copy) return nullptr;
    bool ok = true;
    *copy = *source;
    copy->name = copyText(source->name, &ok);
    copy->list1 = copyTexts(source->count1, source->list1, &ok);
    copy->list2 = copyTexts(source->count2, source->list2, &ok);
    copy->list3 = copyTexts(source->count3, source->list3, &ok);
    copy->text = copyText(source->text, &ok);
    if (!ok) {
        rud_destroy_consumer(copy);
        std::free(copy);
        return nullptr;
    }
    return copy;
}

extern "C" rud_entrydetail_t* rudCopyEntryDetail_(const rud_entrydetail_t* source) {
    if (!source) return nullptr;
    auto* copy = static_cast<rud_entrydetail_t*>(std::calloc(1, sizeof(rud_entrydetail_t)));
    if (!copy) return nullptr;
    bool ok = true;
    *copy = *source;
    copy->text1 = copyText(source->text1, &ok);
    copy->text2 = copyText(source->text2, &ok);
    copy->text3 = copyText(source->text3, &ok);
    copy->pairs = nullptr;
    if (source->pairs && source->pairCount > 0) {
        copy->pairs = static_cast<rud_textint_t*>(std::calloc(static_cast<size_t>(source->pairCount), sizeof(rud_textint_t)));
        ok = ok && copy->pairs;
        for (int32_t i = 0; copy->pairs && i < source->pairCount; ++i) {
            copy->pairs[i].text = copyText(source->pairs[i].text, &ok);
            copy->pairs[i].word = source->pairs[i].word;
        }
    }
    if (!copy->pairs) copy->pairCount = 0;
    if (!ok) {
        rud_destroy_entrydetail(copy);  // the record too
        return nullptr;
    }
    return copy;
}

extern "C" rud_text5_t* rudCopyText5_(const rud_text5_t* source) {
    if (!source) return nullptr;
    auto* copy = static_cast<rud_text5_t*>(std::calloc(1, sizeof(rud_text5_t)));
    if (!copy) return nullptr;
    bool ok = true;
    for (int i = 0; i < 5; ++i) copy->texts[i] = copyText(source->texts[i], &ok);
    if (!ok) {
        rud_destroy_text5(copy);
        std::free(copy);
        return nullptr;
    }
    return copy;
}
