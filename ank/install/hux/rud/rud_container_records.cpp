// Container records: state changes, start, signal, rudContainerRecordsText replies, process
// information, usage and the recovered container information.
#include "ank/install/hux/rud/rud_codec_util.h"
#include "ank/install/hux/rud/rud_records.h"

using namespace rud_codec;

namespace {

bool rudContainerRecordsText(XDR* xdrs, char*& value) { return xdr_rudstring_(xdrs, &value) != 0; }
bool rudContainerRecordsWord(XDR* xdrs, int32_t& value) { return xdr_int(xdrs, &value) != 0; }
bool words(XDR* xdrs, int32_t* values, int count) {
    for (int i = 0; i < count; ++i)
        if (!rudContainerRecordsWord(xdrs, values[i])) return false;
    return true;
}

bool containerStateFields(XDR* xdrs, rud_containerstatechg_t* r, PacketHeader*) {
    return rudContainerRecordsText(xdrs, r->containerId) && xdr_enum(xdrs, &r->state) && rudContainerRecordsText(xdrs, r->allocId) &&
           rudContainerRecordsText(xdrs, r->clientName) && rudContainerRecordsWord(xdrs, r->exitStatus) && rudContainerRecordsWord(xdrs, r->exitReason);
}

bool hostStateFields(XDR* xdrs, rud_hoststatechange_t* r, PacketHeader*) {
    return rudContainerRecordsText(xdrs, r->hostName) && xdr_enum(xdrs, &r->state) && rudContainerRecordsText(xdrs, r->allocId) &&
           rudContainerRecordsText(xdrs, r->clientName) && rudContainerRecordsText(xdrs, r->consumer) && rudContainerRecordsWord(xdrs, r->slots);
}

// The data: its length, then the bytes padded to a multiple of 4.
bool dataBytes(XDR* xdrs, int32_t& length, char*& data) {
    if (!rudContainerRecordsWord(xdrs, length)) return false;
    if (xdrs->x_op == XDR_FREE) {
        std::free(data);
        data = nullptr;
        return true;
    }
    if (length <= 0) return true;
    if (xdrs->x_op == XDR_DECODE) {
        if (!rudCountFits_(xdrs, length, 1)) return false;
        data = static_cast<char*>(std::malloc(static_cast<size_t>(length)));
        if (!data) return false;
    }
    return data && xdr_opaque(xdrs, data, static_cast<uint32_t>(length));
}

bool startReqFields(XDR* xdrs, rud_startreq_t* r, PacketHeader* h) {
    if (!rudContainerRecordsText(xdrs, r->allocId) || !rudContainerRecordsText(xdrs, r->hostName) || !rudContainerRecordsText(xdrs, r->containerName) ||
        !sized(xdrs, &r->spec, h, xdr_rud_containerSpec_) || !rudContainerRecordsWord(xdrs, r->flags) || !rudContainerRecordsText(xdrs, r->text) ||
        !dataBytes(xdrs, r->dataLength, r->data))
        return false;
    return !h || h->version < 5 || rudContainerRecordsWord(xdrs, r->trailing);
}

bool startReplyFields(XDR* xdrs, rud_startreply_t* r, PacketHeader*) {
    return rudContainerRecordsText(xdrs, r->containerId) && words(xdrs, r->words, 3);
}

bool signalReqFields(XDR* xdrs, rud_signalreq_t* r, PacketHeader*) {
    return rudContainerRecordsText(xdrs, r->containerId) && rudContainerRecordsWord(xdrs, r->signal) && rudContainerRecordsWord(xdrs, r->option);
}

bool textFields(XDR* xdrs, rud_text_t* r, PacketHeader*) { return rudContainerRecordsText(xdrs, r->text); }

int procEntry(XDR* xdrs, rud_procentry_t* e, PacketHeader*) { return words(xdrs, e->words, 4); }
int oneWord(XDR* xdrs, int32_t* w, PacketHeader*) { return xdr_int(xdrs, w); }

bool procInfoFields(XDR* xdrs, rud_procinfo_t* r, PacketHeader* h) {
    if (!words(xdrs, r->words, 4) || !rudContainerRecordsWord(xdrs, r->lastWord) || !codeCount(xdrs, r->entryCount, r->entries, 20) ||
        !codeElements(r->entryCount, r->entries, [&](rud_procentry_t& e) { return sized(xdrs, &e, h, procEntry); }))
        return false;
    releaseArray(xdrs, r->entries);
    if (!codeCount(xdrs, r->wordCount, r->wordList, 8) ||
        !codeElements(r->wordCount, r->wordList, [&](int32_t& w) { return sized(xdrs, &w, h, oneWord); }))
        return false;
    releaseArray(xdrs, r->wordList);
    return true;
}

bool usageFields(XDR* xdrs, rud_usage_t* r, PacketHeader*) {
    for (double& value : r->values)
        if (!xdr_hyper(xdrs, reinterpret_cast<int64_t*>(&value))) return false;
    return true;
}

bool containerInfoFields(XDR* xdrs, rud_containerinfo_t* r, PacketHeader* h) {
    return rudContainerRecordsText(xdrs, r->containerId) && rudContainerRecordsWord(xdrs, r->state) && rudContainerRecordsText(xdrs, r->text1) && rudContainerRecordsText(xdrs, r->allocId) &&
           rudContainerRecordsText(xdrs, r->text3) && xdr_rud_long_(xdrs, &r->long1) && xdr_rud_long_(xdrs, &r->long2) &&
           rudContainerRecordsText(xdrs, r->text4) && sized(xdrs, &r->spec, h, xdr_rud_containerSpec_) && rudContainerRecordsWord(xdrs, r->word1) &&
           rudContainerRecordsWord(xdrs, r->word2) && rudContainerRecordsText(xdrs, r->text5) && words(xdrs, r->words3to6, 4) &&
           rudContainerRecordsWord(xdrs, r->exitStatus) && rudContainerRecordsWord(xdrs, r->exitReason) &&
           sized(xdrs, &r->procInfo, h, xdr_rud_procinfo_) && sized(xdrs, &r->usage, h, xdr_rud_usage_) &&
           rudContainerRecordsText(xdrs, r->text6);
}

bool containerInfoListFields(XDR* xdrs, rud_containerinfolist_t* r, PacketHeader* h) {
    if (!codeCount(xdrs, r->count, r->containers, 4) ||
        !codeElements(r->count, r->containers,
                      [&](rud_containerinfo_t& c) { return sized(xdrs, &c, h, xdr_rud_containerinfo_); }))
        return false;
    releaseArray(xdrs, r->containers);
    return true;
}

int startReqInPlace(XDR* xdrs, rud_startreq_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, startReqInPlace, startReqFields);
}
int startReplyInPlace(XDR* xdrs, rud_startreply_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, startReplyInPlace, startReplyFields);
}
int signalReqInPlace(XDR* xdrs, rud_signalreq_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, signalReqInPlace, signalReqFields);
}
int textInPlace(XDR* xdrs, rud_text_t* r, PacketHeader* h) { return inPlace(xdrs, r, h, textInPlace, textFields); }

template <typename T>
void freeByPointer(int (*codec)(XDR*, T**, PacketHeader*), T* record) {
    PacketHeader h{};
    h.version = PACKET_HEADER_VERSION;
    xdr_free_(reinterpret_cast<rudxdrproc_t>(codec), &record, &h);
}

}  // namespace

extern "C" int xdr_rud_containerstatechg_(XDR* xdrs, rud_containerstatechg_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_containerstatechg_, containerStateFields);
}
extern "C" int xdr_rud_hoststatechange_(XDR* xdrs, rud_hoststatechange_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_hoststatechange_, hostStateFields);
}
extern "C" int xdr_rud_startreq_(XDR* xdrs, rud_startreq_t** r, PacketHeader* h) {
    return byPointer(xdrs, r, h, startReqInPlace);
}
extern "C" int xdr_rud_startreply_(XDR* xdrs, rud_startreply_t** r, PacketHeader* h) {
    return byPointer(xdrs, r, h, startReplyInPlace);
}
extern "C" int xdr_rud_signalreq_(XDR* xdrs, rud_signalreq_t** r, PacketHeader* h) {
    return byPointer(xdrs, r, h, signalReqInPlace);
}
extern "C" int xdr_rud_text_(XDR* xdrs, rud_text_t** r, PacketHeader* h) { return byPointer(xdrs, r, h, textInPlace); }
extern "C" int xdr_rud_procinfo_(XDR* xdrs, rud_procinfo_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_procinfo_, procInfoFields);
}
extern "C" int xdr_rud_usage_(XDR* xdrs, rud_usage_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_usage_, usageFields);
}
extern "C" int xdr_rud_containerinfo_(XDR* xdrs, rud_containerinfo_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_containerinfo_, containerInfoFields);
}
extern "C" int xdr_rud_containerinfolist_(XDR* xdrs, rud_containerinfolist_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_containerinfolist_, containerInfoListFields);
}

extern "C" void rud_free_startreq(rud_startreq_t* req) { freeByPointer(xdr_rud_startreq_, req); }
extern "C" void rud_free_startreply(rud_startreply_t* reply) { freeByPointer(xdr_rud_startreply_, reply); }
extern "C" void rud_free_text(rud_text_t* rudContainerRecordsText) { freeByPointer(xdr_rud_text_, rudContainerRecordsText); }
extern "C" void rud_destroy_containerinfo(rud_containerinfo_t* info) {
    if (!info) return;
    PacketHeader h{};
    xdr_free_(reinterpret_cast<rudxdrproc_t>(xdr_rud_containerinfo_), info, &h);
}
extern "C" void rud_free_containerinfo(rud_containerinfo_t* info) {
    rud_destroy_containerinfo(info);
    std::free(info);
}
extern "C" void rud_destroy_containerinfolist(rud_containerinfolist_t* list) {
    if (!list) return;
    PacketHeader h{};
    xdr_free_(reinterpret_cast<rudxdrproc_t>(xdr_rud_containerinfolist_), list, &h);
}

extern "C" void rud_init_procinfo(rud_procinfo_t* info) {
    if (!info) return;
    std::memset(info, 0, sizeof(*info));
    for (int32_t& w : info->words) w = -1;
}

extern "C" void rud_init_usage(rud_usage_t* usage) {
    if (!usage) return;
    for (double& value : usage->values) value = -1.0;
}

extern "C" int rud_copy_procinfo(rud_procinfo_t* target, const rud_procinfo_t* source) {
    if (!target || !source) return -1;
    rud_procentry_t* entries = nullptr;
    int32_t* wordList = nullptr;
    if (source->entries && source->entryCount > 0) {
        entries = static_cast<rud_procentry_t*>(std::malloc(sizeof(rud_procentry_t) * source->entryCount));
        if (!entries) return -1;
        std::memcpy(entries, source->entries, sizeof(rud_procentry_t) * source->entryCount);
    }
    if (source->wordList && source->wordCount > 0) {
        wordList = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * source->wordCount));
        if (!wordList) {
            std::free(entries);
            return -1;
        }
        std::memcpy(wordList, source->wordList, sizeof(int32_t) * source->wordCount);
    }
    std::memcpy(target->words, source->words, sizeof(target->words));
    target->lastWord = source->lastWord;
    std::free(target->entries);
    std::free(target->wordList);
    target->entries = entries;
    target->entryCount = entries ? source->entryCount : 0;
    target->wordList = wordList;
    target->wordCount = wordList ? source->wordCount : 0;
    return 0;
}
