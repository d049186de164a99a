// The four event decoders and the dispatch by opcode.
#include "ank/install/hux/rud/rud_records.h"

#include <cstdlib>

namespace {

template <typename T>
T* decodeNew(XDR* xdrs, PacketHeader* header, int (*codec)(XDR*, T*, PacketHeader*)) {
    auto* record = static_cast<T*>(std::calloc(1, sizeof(T)));
    if (!record) return nullptr;
    if (codec(xdrs, record, header)) return record;
    std::free(record);  // the codec released its parts
    return nullptr;
}

template <typename T>
void freeRecord(int (*codec)(XDR*, T*, PacketHeader*), void* record) {
    if (!record) return;
    PacketHeader h{};
    xdr_free_(reinterpret_cast<rudxdrproc_t>(codec), record, &h);
    std::free(record);
}

}  // namespace

extern "C" rud_allocreply_t* decodeAllocReplyEvent_(XDR* xdrs, PacketHeader* header) {
    return decodeNew(xdrs, header, xdr_rud_allocreply_);
}
extern "C" rud_allocreclaim* decodeReclaimEvent_(XDR* xdrs, PacketHeader* header) {
    return decodeNew(xdrs, header, xdr_rud_allocreclaim_);
}
extern "C" rud_containerstatechg_t* decodeContainerEvent_(XDR* xdrs, PacketHeader* header) {
    return decodeNew(xdrs, header, xdr_rud_containerstatechg_);
}
extern "C" rud_hoststatechange_t* decodeHostEvent_(XDR* xdrs, PacketHeader* header) {
    return decodeNew(xdrs, header, xdr_rud_hoststatechange_);
}

extern "C" int eventTypeOfOpcode_(int32_t opCode) {
    switch (opCode) {
        case 27: return RUD_EVENT_ALLOCREPLY;
        case 26: return RUD_EVENT_RECLAIM;
        case 51: return RUD_EVENT_CONTAINER;
        case 52: return RUD_EVENT_HOST;
        default: return 0;
    }
}

extern "C" void* decodeEvent_(XDR* xdrs, PacketHeader* header, int* type) {
    *type = header ? eventTypeOfOpcode_(header->opCode) : 0;
    switch (*type) {
        case RUD_EVENT_ALLOCREPLY: return decodeAllocReplyEvent_(xdrs, header);
        case RUD_EVENT_RECLAIM: return decodeReclaimEvent_(xdrs, header);
        case RUD_EVENT_CONTAINER: return decodeContainerEvent_(xdrs, header);
        case RUD_EVENT_HOST: return decodeHostEvent_(xdrs, header);
        default: return nullptr;
    }
}

extern "C" void freeEvent_(int type, void* record) {
    switch (type) {
        case RUD_EVENT_ALLOCREPLY: freeRecord(xdr_rud_allocreply_, record); break;
        case RUD_EVENT_RECLAIM: freeRecord(xdr_rud_allocreclaim_, record); break;
        case RUD_EVENT_CONTAINER: freeRecord(xdr_rud_containerstatechg_, record); break;
        case RUD_EVENT_HOST: freeRecord(xdr_rud_hoststatechange_, record); break;
        default: break;
    }
}
