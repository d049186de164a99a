// Registration, allocation, reclaim and release records.
#include "ank/install/hux/rud/rud_codec_util.h"
#include "ank/install/hux/rud/rud_records.h"

using namespace rud_codec;

namespace {

bool rudAllocRecordsText(XDR* xdrs, char*& value) { return xdr_rudstring_(xdrs, &value) != 0; }
bool rudAllocRecordsWord(XDR* xdrs, int32_t& value) { return xdr_int(xdrs, &value) != 0; }

bool clientRegFields(XDR* xdrs, rud_clientreg_t* r, PacketHeader*) {
    if (xdrs->x_op == XDR_FREE) r->handlers = nullptr;
    return rudAllocRecordsText(xdrs, r->name) && rudAllocRecordsText(xdrs, r->description) && rudAllocRecordsWord(xdrs, r->flags) && rudAllocRecordsWord(xdrs, r->timeToLive);
}

bool allocReqFields(XDR* xdrs, rud_allocreq_t* r, PacketHeader*) {
    return rudAllocRecordsText(xdrs, r->clientName) && rudAllocRecordsText(xdrs, r->consumer) && rudAllocRecordsText(xdrs, r->resourceGroup) &&
           rudAllocRecordsText(xdrs, r->resReq) && rudAllocRecordsWord(xdrs, r->minSlots) && rudAllocRecordsWord(xdrs, r->maxSlots) && rudAllocRecordsWord(xdrs, r->option) &&
           rudAllocRecordsWord(xdrs, r->option2);
}

// Hosts and their attribute lists, interleaved per host.
bool allocReplyFields(XDR* xdrs, rud_allocreply_t* r, PacketHeader* h) {
    if (!rudAllocRecordsText(xdrs, r->allocId) || !rudAllocRecordsText(xdrs, r->consumer) || !codeCount(xdrs, r->hostCount, r->hosts, 16) ||
        !allocateAlso(xdrs, r->hostCount, r->hostAttrs))
        return false;
    for (int32_t i = 0; r->hosts && r->hostAttrs && i < r->hostCount; ++i)
        if (!sized(xdrs, &r->hosts[i], h, xdr_rud_hostslots_) || !sized(xdrs, &r->hostAttrs[i], h, xdr_rud_attrlist_))
            return false;
    releaseArray(xdrs, r->hosts);
    releaseArray(xdrs, r->hostAttrs);
    return rudAllocRecordsText(xdrs, r->clientName);
}

// Each host's name and slots, not length-prefixed.
bool reclaimEntryFields(XDR* xdrs, rud_reclaimentry_t* r, PacketHeader* h) {
    if (!rudAllocRecordsText(xdrs, r->allocId) || !rudAllocRecordsText(xdrs, r->consumer) || !rudAllocRecordsWord(xdrs, r->flag) ||
        !codeCount(xdrs, r->hostCount, r->hosts, 8) ||
        !codeElements(r->hostCount, r->hosts, [&](rud_hostslots_t& s) { return xdr_rud_hostslots_(xdrs, &s, h) != 0; }))
        return false;
    releaseArray(xdrs, r->hosts);
    return true;
}

bool allocReclaimFields(XDR* xdrs, rud_allocreclaim* r, PacketHeader* h) {
    if (!codeCount(xdrs, r->count, r->entries, 16) ||
        !codeElements(r->count, r->entries,
                      [&](rud_reclaimentry_t& e) { return xdr_rud_reclaimentry_(xdrs, &e, h) != 0; }))
        return false;
    releaseArray(xdrs, r->entries);
    return rudAllocRecordsText(xdrs, r->clientName) && rudAllocRecordsWord(xdrs, r->timeout);
}

bool reclaimListFields(XDR* xdrs, rud_reclaimlist_t* r, PacketHeader* h) {
    if (!codeCount(xdrs, r->count, r->entries, 20) || !allocateAlso(xdrs, r->count, r->words)) return false;
    for (int32_t i = 0; r->entries && r->words && i < r->count; ++i)
        if (!xdr_rud_reclaimentry_(xdrs, &r->entries[i], h) || !rudAllocRecordsWord(xdrs, r->words[i])) return false;
    releaseArray(xdrs, r->entries);
    releaseArray(xdrs, r->words);
    return true;
}

bool releaseReqFields(XDR* xdrs, rud_releasereq_t* r, PacketHeader* h) {
    if (!rudAllocRecordsText(xdrs, r->allocId) || !codeCount(xdrs, r->hostCount, r->hosts, 12) || !rudAllocRecordsWord(xdrs, r->flag)) return false;
    for (int32_t i = 0; r->hosts && i < r->hostCount; ++i) {
        if (!sized(xdrs, &r->hosts[i], h, xdr_rud_hostslots_)) {
            // Only the hosts decoded so far are released.
            if (xdrs->x_op == XDR_DECODE) r->hostCount = i;
            return false;
        }
    }
    releaseArray(xdrs, r->hosts);
    return true;
}

int allocReqByPointer(XDR* xdrs, rud_allocreq_t** r, PacketHeader* h) { return byPointer(xdrs, r, h, xdr_rud_allocreq_); }

// All hosts first, then all attribute lists.
bool allocInfoFields(XDR* xdrs, rud_allocinfo_t* r, PacketHeader* h) {
    if (!rudAllocRecordsText(xdrs, r->allocId) || !rudAllocRecordsText(xdrs, r->textA) || !rudAllocRecordsText(xdrs, r->textB) ||
        !sized(xdrs, &r->request, h, allocReqByPointer) || !codeCount(xdrs, r->hostCount, r->hosts, 16) ||
        !allocateAlso(xdrs, r->hostCount, r->hostAttrs) ||
        !codeElements(r->hostCount, r->hosts, [&](rud_hostslots_t& s) { return sized(xdrs, &s, h, xdr_rud_hostslots_); }) ||
        !codeElements(r->hostCount, r->hostAttrs, [&](rud_attrlist_t& a) { return sized(xdrs, &a, h, xdr_rud_attrlist_); }))
        return false;
    releaseArray(xdrs, r->hosts);
    releaseArray(xdrs, r->hostAttrs);
    if (!codeCount(xdrs, r->textCount, r->texts, 4) ||
        !codeElements(r->textCount, r->texts, [&](char*& t) { return rudAllocRecordsText(xdrs, t); }))
        return false;
    releaseArray(xdrs, r->texts);
    return true;
}

bool allocInfoListFields(XDR* xdrs, rud_allocinfolist_t* r, PacketHeader* h) {
    if (!codeCount(xdrs, r->count, r->allocs, 4) ||
        !codeElements(r->count, r->allocs, [&](rud_allocinfo_t& a) { return sized(xdrs, &a, h, xdr_rud_allocinfo_); }))
        return false;
    releaseArray(xdrs, r->allocs);
    return true;
}

template <typename T>
void freeInPlace(int (*codec)(XDR*, T*, PacketHeader*), T* record) {
    if (!record) return;
    PacketHeader h{};
    xdr_free_(reinterpret_cast<rudxdrproc_t>(codec), record, &h);
}

}  // namespace

extern "C" int xdr_rud_clientreg_(XDR* xdrs, rud_clientreg_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_clientreg_, clientRegFields);
}
extern "C" int xdr_rud_allocreq_(XDR* xdrs, rud_allocreq_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_allocreq_, allocReqFields);
}
extern "C" int xdr_rud_allocreply_(XDR* xdrs, rud_allocreply_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_allocreply_, allocReplyFields);
}
extern "C" int xdr_rud_reclaimentry_(XDR* xdrs, rud_reclaimentry_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_reclaimentry_, reclaimEntryFields);
}
extern "C" int xdr_rud_allocreclaim_(XDR* xdrs, rud_allocreclaim* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_allocreclaim_, allocReclaimFields);
}
extern "C" int xdr_rud_reclaimlist_(XDR* xdrs, rud_reclaimlist_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_reclaimlist_, reclaimListFields);
}
extern "C" int xdr_rud_releasereq_(XDR* xdrs, rud_releasereq_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_releasereq_, releaseReqFields);
}
extern "C" int xdr_rud_allocinfo_(XDR* xdrs, rud_allocinfo_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_allocinfo_, allocInfoFields);
}
extern "C" int xdr_rud_allocinfolist_(XDR* xdrs, rud_allocinfolist_t* r, PacketHeader* h) {
    return inPlace(xdrs, r, h, xdr_rud_allocinfolist_, allocInfoListFields);
}

extern "C" void rud_free_allocreq(rud_allocreq_t* req) {
    freeInPlace(xdr_rud_allocreq_, req);
    std::free(req);
}
extern "C" void rud_destroy_allocinfo(rud_allocinfo_t* info) { freeInPlace(xdr_rud_allocinfo_, info); }
extern "C" void rud_free_allocinfo_array(rud_allocinfo_t** array, int32_t count) {
    if (!array || !*array) return;
    for (int32_t i = 0; i < count; ++i) rud_destroy_allocinfo(&(*array)[i]);
    std::free(*array);
    *array = nullptr;
}
extern "C" void rud_destroy_allocinfolist(rud_allocinfolist_t* list) { freeInPlace(xdr_rud_allocinfolist_, list); }
extern "C" void rud_destroy_reclaimlist(rud_reclaimlist_t* list) { freeInPlace(xdr_rud_reclaimlist_, list); }
