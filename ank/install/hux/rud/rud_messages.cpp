// Queued events: their release functions and the release notice that a
// successful release queues for the backup.
#include "ank/install/hux/rud/rud_backup.h"

#include <cstdlib>

void rudFreeEventRecord_(int type, void* record) {
    if (!record) return;
    if (type == -1)
        delete static_cast<ReleaseNotice*>(record);
    else
        freeEvent_(type, record);
}

extern "C" void rud_free_allocreply(rud_allocreply_t* reply) { freeEvent_(RUD_EVENT_ALLOCREPLY, reply); }
extern "C" void rud_free_allocreclaim(rud_allocreclaim* reclaim) { freeEvent_(RUD_EVENT_RECLAIM, reclaim); }
extern "C" void rud_free_containerstatechg(rud_containerstatechg_t* change) {
    freeEvent_(RUD_EVENT_CONTAINER, change);
}
extern "C" void rud_free_hoststatechange(rud_hoststatechange_t* change) { freeEvent_(RUD_EVENT_HOST, change); }

extern "C" void rud_free_message(rud_message_t* message) {
    if (!message) return;
    rudFreeEventRecord_(message->type, message->record);
    message->type = 0;
    message->record = nullptr;
}

// The record is released whole as well: nothing would be left to reach it.
extern "C" void rud_clear_message(rud_message_t* message) { rud_free_message(message); }

void rudReleaseHook_(RudHandle* handle, const char* request, int length, int replyOpCode) {
    if (replyOpCode != 11 && replyOpCode != 48) return;
    if (!handle->registration || !handle->registration->handlers || !request || length < PACKET_HEADER_SIZE) return;
    XDR xdrs;
    xdrmem_create(&xdrs, const_cast<char*>(request) + PACKET_HEADER_SIZE,
                  static_cast<uint32_t>(length - PACKET_HEADER_SIZE), XDR_DECODE);
    PacketHeader header;
    initPacketHeader_(&header);
    ReleaseNotice* notice = new (std::nothrow) ReleaseNotice;
    if (!notice) return;
    ReleaseItem item;
    if (replyOpCode == 11) {
        char* allocId = nullptr;
        if (!xdr_rudstring_(&xdrs, &allocId)) {
            delete notice;
            return;
        }
        item.allocId = allocId;
        item.whole = true;
        std::free(allocId);
    } else {
        rud_releasereq_t released{};
        if (!xdr_rud_releasereq_(&xdrs, &released, &header)) {
            delete notice;
            return;
        }
        item.allocId = released.allocId ? released.allocId : "";
        for (int32_t i = 0; i < released.hostCount; ++i)
            item.hosts.push_back(
                BackupHost{released.hosts[i].hostName ? released.hosts[i].hostName : "", released.hosts[i].slots, 0});
        xdr_free_(reinterpret_cast<rudxdrproc_t>(xdr_rud_releasereq_), &released, &header);
    }
    notice->items.push_back(item);
    if (rudQueueEvent_(handle, -1, notice) < 0) delete notice;
}
