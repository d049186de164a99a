// Recovery of a lost connection: reconnect to a master, log on again,
// register again, and replay to the caller what changed meanwhile.
#include "ank/base/conf/confscan.h"
#include "ank/install/hux/rud/rud_backup.h"
#include "ank/install/hux/rud/rud_events_internal.h"
#include "ank/base/sock/stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

bool recoverLogs() { return (rud_logclass & RUD_LC_RECOVER) != 0; }

void pauseOneSecond() { usleep(1000 * 1000); }

int portOf(const sockaddr_storage& address) {
    return ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port
                                               : reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

// Connects a new socket to the first master that answers. 1 connected,
// 0 none did, -1 the handle is closing.
int reconnect(RudHandle* handle, const std::string& masterList) {
    std::string list = masterList;
    char* cursor = &list[0];
    while (const char* word = nextWord_(&cursor)) {
        sockaddr_storage address{};
        if (!rudResolve_(word, &address)) continue;
        int port = 0;
        {
            HandleLock lock(handle);
            if (handle->closing) return -1;
            rudCloseChannel_(handle);
            port = portOf(handle->peer);
        }
        const int sock = streamSocket_(address.ss_family, 0);
        if (sock < 0) continue;
        const uint16_t network = htons(static_cast<uint16_t>(port));
        if (address.ss_family == AF_INET6)
            reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = network;
        else
            reinterpret_cast<sockaddr_in*>(&address)->sin_port = network;
        if (chanConnectSocket_(sock, reinterpret_cast<sockaddr*>(&address), handle->settings->connectTimeout * 1000) <
            0) {
            ::close(sock);
            continue;
        }
        HandleLock lock(handle);
        handle->sock = sock;
        handle->peer = address;
        handle->broken = false;
        return 1;
    }
    return 0;
}

// The registration sent again, with the bit of value 4 cleared in what is
// sent only. 0, 1 walk again, or an error number to end with.
int reRegister(RudHandle* handle, rud_allocinfolist_t* allocs, rud_containerinfolist_t* containers) {
    char* request = nullptr;
    int length;
    {
        HandleLock lock(handle);
        rud_clientreg_t* reg = handle->registration;
        if (!reg) return 19;
        const int32_t flags = reg->flags;
        reg->flags &= ~4;
        length = rudBuildRequest_(
            4, rudSizeClientReg_(reg), [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_clientreg_(xdrs, reg, h) != 0; },
            &request);
        reg->flags = flags;
    }
    if (length < 0) return rud_errno;
    PacketHeader header;
    char* body = nullptr;
    const int got = rudDirectExchange_(handle, request, length, 5, &header, &body, false);
    std::free(request);
    if (got < 0) {
        if (recoverLogs()) rud_logMessage(LOG_DEBUG, "%s: callrudkd_helper failed", "recover");
        return 1;
    }
    if (header.status != 0) {
        std::free(body);
        rud_errno = header.status;
        return 19;
    }
    XDR xdrs;
    xdrmem_create(&xdrs, body, static_cast<uint32_t>(got > 0 ? got : 0), XDR_DECODE);
    rud_clientreg_t granted{};
    const char* failed = nullptr;
    if (!xdr_rud_clientreg_(&xdrs, &granted, &header))
        failed = "%s: xdr error for register";
    else if (!xdr_rud_allocinfolist_(&xdrs, allocs, &header))
        failed = "%s: xdr error for allocation info";
    else if (!xdr_rud_containerinfolist_(&xdrs, containers, &header))
        failed = "%s: xdr error for container info";
    std::free(body);
    xdr_free_(reinterpret_cast<rudxdrproc_t>(xdr_rud_clientreg_), &granted, &header);
    if (failed) {
        rud_destroy_allocinfolist(allocs);
        rud_logMessage(LOG_ERR, failed, "recover");
        return 1;
    }
    return 0;
}

rud_hostslots_t* hostArray(const std::vector<BackupHost>& hosts) {
    auto* array = static_cast<rud_hostslots_t*>(std::calloc(hosts.empty() ? 1 : hosts.size(), sizeof(rud_hostslots_t)));
    for (size_t i = 0; array && i < hosts.size(); ++i) {
        array[i].hostName = strdup(hosts[i].name.c_str());
        array[i].slots = hosts[i].slots;
    }
    return array;
}

rud_allocreply_t* allocEvent(const std::string& id, const std::string& consumer, const std::vector<BackupHost>& hosts,
                             const std::string& name) {
    auto* event = static_cast<rud_allocreply_t*>(std::calloc(1, sizeof(rud_allocreply_t)));
    event->allocId = strdup(id.c_str());
    event->consumer = strdup(consumer.c_str());
    event->hostCount = static_cast<int32_t>(hosts.size());
    event->hosts = hostArray(hosts);
    event->hostAttrs = static_cast<rud_attrlist_t*>(std::calloc(hosts.empty() ? 1 : hosts.size(), sizeof(rud_attrlist_t)));
    event->clientName = strdup(name.c_str());
    return event;
}

rud_containerstatechg_t* containerEvent(const std::string& id, int32_t state, const std::string& allocId,
                                        const std::string& name, int32_t exitStatus, int32_t exitReason) {
    auto* event = static_cast<rud_containerstatechg_t*>(std::calloc(1, sizeof(rud_containerstatechg_t)));
    event->containerId = strdup(id.c_str());
    event->state = state;
    event->allocId = strdup(allocId.c_str());
    event->clientName = strdup(name.c_str());
    event->exitStatus = exitStatus;
    event->exitReason = exitReason;
    return event;
}

struct ReclaimItem {
    std::string allocId, owner;
    std::vector<BackupHost> hosts;
    bool partial;
};

// The host query of recovery: each host's state, by name.
bool queryHostStates(RudHandle* handle, std::map<std::string, int32_t>* states) {
    rud_hostquery_t query{const_cast<char*>(""), 0, nullptr};
    char* request = nullptr;
    const int length = rudBuildRequest_(
        35, rudSizeHostQuery_(&query), [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_hostquery_(xdrs, &query, h) != 0; },
        &request);
    if (length < 0) return false;
    PacketHeader header;
    char* body = nullptr;
    const int got = rudDirectExchange_(handle, request, length, 36, &header, &body, true);
    std::free(request);
    int result = got < 0 ? -1 : header.status;
    if (got >= 0 && header.status == 0) {
        XDR xdrs;
        xdrmem_create(&xdrs, body, static_cast<uint32_t>(got), XDR_DECODE);
        rud_hostinfolist_t list{};
        if (xdr_rud_hostinfolist_(&xdrs, &list, &header)) {
            for (int32_t i = 0; list.hosts && i < list.hostCount; ++i)
                if (list.hosts[i].hostName) (*states)[list.hosts[i].hostName] = list.hosts[i].status;
            rud_destroy_hostinfolist(&list);
        } else {
            result = 3;
        }
    }
    std::free(body);
    if (result != 0 && recoverLogs()) rud_logMessage(LOG_ERR, "%s: getHostInfo return %d", "recoverEvents", result);
    return result == 0;
}

}  // namespace

int recoverEvents(RudHandle* handle, rud_allocinfolist_t* allocs, rud_containerinfolist_t* containers) {
    RudBackup* backup = handle->backup;
    std::string name;
    {
        HandleLock lock(handle);
        if (handle->registration && handle->registration->name) name = handle->registration->name;
    }
    std::vector<rud_hoststatechange_t*> hostEvents;
    std::vector<rud_containerstatechg_t*> containerEvents;
    std::vector<rud_allocreply_t*> allocEvents;
    std::vector<ReclaimItem> reclaims;

    // 1. Allocations the daemon reports, against the backup.
    std::vector<std::pair<std::string, BackupAlloc*>> takenAllocs;
    for (int32_t i = 0; allocs->allocs && i < allocs->count; ++i) {
        const rud_allocinfo_t& reported = allocs->allocs[i];
        if (!reported.allocId) continue;
        std::vector<BackupHost> now;
        for (int32_t h = 0; reported.hosts && h < reported.hostCount; ++h)
            now.push_back(BackupHost{reported.hosts[h].hostName ? reported.hosts[h].hostName : "",
                                     reported.hosts[h].slots, 0});
        auto* held = static_cast<BackupAlloc*>(hashTabRemove_(backup->allocs, reported.allocId));
        const std::string consumer = reported.request && reported.request->consumer ? reported.request->consumer : "";
        if (!held) {
            allocEvents.push_back(allocEvent(reported.allocId, consumer, now, name));
            continue;
        }
        takenAllocs.emplace_back(held->id, held);
        std::vector<BackupHost> increases, decreases;
        for (const BackupHost& before : held->hosts) {
            int32_t slots = 0;
            for (const BackupHost& after : now)
                if (after.name == before.name) slots = after.slots;
            if (slots < before.slots) decreases.push_back(BackupHost{before.name, before.slots - slots, 0});
        }
        for (const BackupHost& after : now) {
            int32_t slots = 0;
            for (const BackupHost& before : held->hosts)
                if (before.name == after.name) slots = before.slots;
            if (after.slots > slots) increases.push_back(BackupHost{after.name, after.slots - slots, 0});
        }
        if (!increases.empty()) allocEvents.push_back(allocEvent(held->id, held->owner, increases, name));
        if (!decreases.empty()) reclaims.push_back(ReclaimItem{held->id, held->owner, decreases, true});
    }
    // 2. Allocations the daemon no longer reports.
    HashWalk walk;
    hashWalkInit_(backup->allocs, &walk);
    while (auto* gone = static_cast<BackupAlloc*>(hashWalkNext_(&walk)))
        reclaims.push_back(ReclaimItem{gone->id, gone->owner, gone->hosts, false});
    hashWalkClear_(&walk);
    for (const auto& taken : takenAllocs) hashTabInsert_(backup->allocs, taken.first.c_str(), taken.second);

    // 3. Containers.
    std::vector<BackupContainer*> takenContainers;
    for (int32_t i = 0; containers->containers && i < containers->count; ++i) {
        const rud_containerinfo_t& reported = containers->containers[i];
        if (!reported.containerId) continue;
        auto* held = static_cast<BackupContainer*>(hashTabRemove_(backup->containers, reported.containerId));
        if (held) takenContainers.push_back(held);
        if (!held || held->state != reported.state)
            containerEvents.push_back(containerEvent(reported.containerId, reported.state,
                                                     reported.allocId ? reported.allocId : "", name,
                                                     reported.exitStatus, reported.exitReason));
    }
    hashWalkInit_(backup->containers, &walk);
    while (auto* gone = static_cast<BackupContainer*>(hashWalkNext_(&walk)))
        containerEvents.push_back(containerEvent(gone->id, 0, gone->allocId, name, 0, 0));
    hashWalkClear_(&walk);
    for (BackupContainer* taken : takenContainers) hashTabInsert_(backup->containers, taken->id.c_str(), taken);

    // 4. Host states.
    std::map<std::string, int32_t> states;
    if (queryHostStates(handle, &states)) {
        for (const auto& state : states) {
            auto* entry = static_cast<BackupHostEntry*>(hashTabLookup_(backup->hosts, state.first.c_str()));
            if (!entry) continue;
            for (BackupAlloc* alloc : entry->allocs)
                for (const BackupHost& host : alloc->hosts) {
                    if (host.name != state.first || host.state == state.second) continue;
                    auto* event = static_cast<rud_hoststatechange_t*>(std::calloc(1, sizeof(rud_hoststatechange_t)));
                    event->hostName = strdup(host.name.c_str());
                    event->state = state.second;
                    event->allocId = strdup(alloc->id.c_str());
                    event->clientName = strdup(name.c_str());
                    event->consumer = strdup(alloc->owner.c_str());
                    event->slots = host.slots;
                    hostEvents.push_back(event);
                }
        }
    }

    // 5. Delivery: host states, containers, one reclaim, allocations.
    for (rud_hoststatechange_t* event : hostEvents) {
        dispatchEvent_(handle, RUD_EVENT_HOST, event);
        freeEvent_(RUD_EVENT_HOST, event);
    }
    for (rud_containerstatechg_t* event : containerEvents) {
        dispatchEvent_(handle, RUD_EVENT_CONTAINER, event);
        freeEvent_(RUD_EVENT_CONTAINER, event);
    }
    if (!reclaims.empty()) {
        auto* event = static_cast<rud_allocreclaim*>(std::calloc(1, sizeof(rud_allocreclaim)));
        event->count = static_cast<int32_t>(reclaims.size());
        event->entries = static_cast<rud_reclaimentry_t*>(std::calloc(reclaims.size(), sizeof(rud_reclaimentry_t)));
        for (size_t i = 0; i < reclaims.size(); ++i) {
            rud_reclaimentry_t& item = event->entries[i];
            item.allocId = strdup(reclaims[i].allocId.c_str());
            item.consumer = strdup(reclaims[i].owner.c_str());
            item.hostCount = static_cast<int32_t>(reclaims[i].hosts.size());
            item.hosts = hostArray(reclaims[i].hosts);
            item.flag = reclaims[i].partial ? 1 : 0;
        }
        event->clientName = strdup(name.c_str());
        dispatchEvent_(handle, RUD_EVENT_RECLAIM, event);
        freeEvent_(RUD_EVENT_RECLAIM, event);
    }
    for (rud_allocreply_t* event : allocEvents) {
        dispatchEvent_(handle, RUD_EVENT_ALLOCREPLY, event);
        freeEvent_(RUD_EVENT_ALLOCREPLY, event);
    }
    return 0;
}

int recover(RudHandle* handle) {
    const std::string masterList = handle->settings->masterList;
    rud_allocinfolist_t allocs{};
    rud_containerinfolist_t containers{};
    for (;;) {
        const int connected = reconnect(handle, masterList);
        if (connected < 0) return 0;
        if (connected == 0) {
            if (recoverLogs()) rud_logMessage(LOG_DEBUG, "%s: retrying to connect to rudkd ...", "recover");
            pauseOneSecond();
            continue;
        }
        rudSetNoDelay_(handle->sock);
        if (handle->channelKind == 1) {
            SSL* ssl = nullptr;
            if (chanSSLConnect(handle->sslContext, &ssl, handle->tsParams, "rudkd", masterList.c_str(), handle->sock,
                               handle->settings->readTimeout * 1000) < 0) {
                // "%M" is this logger's own conversion (the text of rud_errno).
                const char* format = "%s: chanSSLConnect failed (%M), retrying to connect to rudkd ...";
                if (recoverLogs()) rud_logMessage(LOG_DEBUG, format, "recover");
                pauseOneSecond();
                continue;
            }
            HandleLock lock(handle);
            handle->ssl = ssl;
        }
        if (handle->secContext) {
            const int replayed = replayLogon_(handle);
            if (replayed == -2) return 43;
            if (replayed < 0) continue;
        }
        const int registered = reRegister(handle, &allocs, &containers);
        if (registered == 1) continue;
        if (registered != 0) return registered;
        break;
    }
    const int result = recoverEvents(handle, &allocs, &containers);
    rud_destroy_allocinfolist(&allocs);
    rud_destroy_containerinfolist(&containers);
    return result;
}
