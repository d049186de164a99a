// Registration of a client with the kernel daemon, and the backup filled
// from what the daemon reports at registration.
#include "ank/install/hux/rud/rud_backup.h"
#include "ank/install/hux/rud/rud_events_internal.h"

#include <syslog.h>

#include <cstdlib>
#include <cstring>

namespace {

int rudRegisterFail(int error) {
    rud_errno = error;
    return -1;
}

void freeClientReg(rud_clientreg_t* reg) {
    if (!reg) return;
    std::free(reg->handlers);
    reg->handlers = nullptr;
    xdr_free_(reinterpret_cast<rudxdrproc_t>(xdr_rud_clientreg_), reg, nullptr);
    std::free(reg);
}

// Joins an event thread that already ended or is ending (after
// rud_unregister), so that a new registration can start its own.
void joinEndedThread(RudHandle* handle) {
    if (!handle->hasThread) return;
    pthread_join(handle->thread, nullptr);
    handle->hasThread = false;
}

}  // namespace

// The allocations and containers the daemon reported; -1 when an entry
// cannot be made (the registration still stands).
int initRecoverData(RudHandle* handle, const rud_allocinfolist_t* allocs, const rud_containerinfolist_t* containers) {
    RudBackup* backup = handle->backup;
    try {
        for (int32_t i = 0; allocs->allocs && i < allocs->count; ++i) {
            const rud_allocinfo_t& alloc = allocs->allocs[i];
            // The owner is the first text of the request the allocation was made with.
            const char* owner = alloc.request ? alloc.request->clientName : nullptr;
            backupAddAlloc(backup, alloc.allocId, owner, alloc.hostCount, alloc.hosts);
        }
        for (int32_t i = 0; containers->containers && i < containers->count; ++i) {
            const rud_containerinfo_t& container = containers->containers[i];
            if (container.state != 0)
                backupContainerState(backup, container.containerId, container.state, container.allocId);
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

void rudFreeClientReg_(rud_clientreg_t* reg) { freeClientReg(reg); }

extern "C" int rud_register2(RudHandle* handle, rud_clientreg_t* reg, rud_allocinfolist_t* allocs,
                             rud_containerinfolist_t* containers, rud_reclaimlist_t* reclaims) {
    if (!handle || !reg || !allocs || !containers) return rudRegisterFail(1);
    {
        HandleLock lock(handle);
        if (handle->registration) return rudRegisterFail(1);
    }
    // The time value in seconds must fit 32 bits.
    if ((reg->flags & 2) && (reg->timeToLive < 0 || reg->timeToLive > 35791394)) return rudRegisterFail(39);
    char* request = nullptr;
    const int length = rudBuildRequest_(
        4, rudSizeClientReg_(reg), [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_clientreg_(xdrs, reg, h) != 0; },
        &request);
    if (length < 0) return -1;
    PacketHeader header;
    char* body = nullptr;
    int bodyLength = 0;
    const int exchanged = rudExchange_(handle, request, length, 5, &header, &body, &bodyLength, false);
    std::free(request);
    if (exchanged < 0) return -1;

    rud_clientreg_t* granted = static_cast<rud_clientreg_t*>(std::calloc(1, sizeof(rud_clientreg_t)));
    if (!granted) {
        std::free(body);
        return rudRegisterFail(2);
    }
    const bool decoded = rudDecodeBody_(body, bodyLength, &header, [&](XDR* xdrs) {
        if (!xdr_rud_clientreg_(xdrs, granted, &header)) return false;
        if (!xdr_rud_allocinfolist_(xdrs, allocs, &header)) return false;
        if (!xdr_rud_containerinfolist_(xdrs, containers, &header)) {
            rud_destroy_allocinfolist(allocs);
            return false;
        }
        if (!reclaims) return true;
        if (header.version < 4) {
            std::memset(reclaims, 0, sizeof(*reclaims));
            return true;
        }
        if (xdr_rud_reclaimlist_(xdrs, reclaims, &header)) return true;
        rud_destroy_allocinfolist(allocs);
        rud_destroy_containerinfolist(containers);
        return false;
    });
    std::free(body);
    if (!decoded) {
        freeClientReg(granted);
        return rudRegisterFail(3);
    }
    if (reg->handlers) {
        granted->handlers = std::malloc(sizeof(RudCallbacks));
        if (!granted->handlers) {
            freeClientReg(granted);
            return rudRegisterFail(2);
        }
        std::memcpy(granted->handlers, reg->handlers, sizeof(RudCallbacks));
    }
    if (!reg->name && granted->name) reg->name = strdup(granted->name);

    joinEndedThread(handle);
    {
        HandleLock lock(handle);
        handle->registration = granted;
        if (!granted->handlers) return 0;
        handle->closing = 0;
    }
    if (initRecoverData(handle, allocs, containers) < 0)
        rud_logMessage(LOG_ERR, "%s: cannot keep the allocations for recovery", "rud_register2");
    if (pthread_create(&handle->thread, nullptr, eventThread_, handle) != 0) {
        HandleLock lock(handle);
        handle->registration = nullptr;
        freeClientReg(granted);
        backupClear(handle->backup);
        return rudRegisterFail(28);
    }
    handle->hasThread = true;
    return 0;
}

extern "C" int rud_register(RudHandle* handle, rud_clientreg_t* reg, rud_allocinfolist_t* allocs,
                            rud_containerinfolist_t* containers) {
    return rud_register2(handle, reg, allocs, containers, nullptr);
}

extern "C" int rud_unregister(RudHandle* handle) {
    if (!handle) return rudRegisterFail(1);
    char* name = nullptr;
    {
        HandleLock lock(handle);
        if (!handle->registration) return rudRegisterFail(19);
        name = strdup(handle->registration->name ? handle->registration->name : "");
    }
    if (!name) return rudRegisterFail(2);
    char* request = nullptr;
    const int length = rudBuildRequest_(
        6, rudSizeString_(name), [&](XDR* xdrs, PacketHeader*) { return xdr_rudstring_(xdrs, &name) != 0; },
        &request);
    std::free(name);
    if (length < 0) return -1;
    PacketHeader header;
    char* body = nullptr;
    const int exchanged = rudExchange_(handle, request, length, 7, &header, &body, nullptr, false);
    std::free(request);
    std::free(body);
    if (exchanged < 0) return -1;
    HandleLock lock(handle);
    freeClientReg(handle->registration);
    handle->registration = nullptr;
    handle->closing = 1;
    return 0;
}
