// The per-handle event thread: delivers queued and arriving events to the
// caller's callbacks, probes an idle connection, and recovers a dead one.
#include "ank/install/hux/rud/rud_backup.h"
#include "ank/install/hux/rud/rud_events_internal.h"

#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

enum class Read { Event, KeepAlive, Lost };

// Reads one message of the daemon outside an exchange (lock held).
Read readEvent(RudHandle* handle, int* type, void** record) {
    char raw[PACKET_HEADER_SIZE];
    if (rudReadAll_(handle, raw, PACKET_HEADER_SIZE) != PACKET_HEADER_SIZE) {
        rud_errno = 26;
        return Read::Lost;
    }
    handle->lastTraffic = time(nullptr);
    handle->replyOutstanding = 0;
    PacketHeader header;
    XDR xdrs;
    xdrmem_create(&xdrs, raw, PACKET_HEADER_SIZE, XDR_DECODE);
    if (!xdr_packetHeader_(&xdrs, &header)) {
        rud_errno = 3;
        return Read::Lost;
    }
    if (header.opCode == 107) return Read::KeepAlive;
    *type = eventTypeOfOpcode_(header.opCode);
    if (*type == 0 || header.length > rudMaxBody_()) {
        rud_errno = 13;
        return Read::Lost;
    }
    if (header.length <= 0) {
        *record = nullptr;  // an event without a body is dropped
        return Read::Event;
    }
    char* body = static_cast<char*>(std::malloc(static_cast<size_t>(header.length)));
    if (!body) {
        rud_errno = 2;
        return Read::Lost;
    }
    if (rudReadAll_(handle, body, header.length) != header.length) {
        std::free(body);
        rud_errno = 26;
        return Read::Lost;
    }
    xdrmem_create(&xdrs, body, static_cast<uint32_t>(header.length), XDR_DECODE);
    int decodedType = 0;
    *record = decodeEvent_(&xdrs, &header, &decodedType);
    std::free(body);
    if (!*record) {
        rud_errno = 3;
        return Read::Lost;
    }
    return Read::Event;
}

bool socketReadable(RudHandle* handle) {
    if (handle->ssl && SSL_pending(handle->ssl) > 0) return true;
    pollfd wait{handle->sock, POLLIN, 0};
    return handle->sock >= 0 && poll(&wait, 1, 0) > 0;
}

// Writes the keep-alive probe; false for a short write.
bool probe(RudHandle* handle) {
    char* request = nullptr;
    const int length = rudBuildEmptyRequest_(106, &request);
    if (length < 0) return true;  // a probe that cannot be built is skipped
    const bool written = rudWriteAll_(handle, request, length) == length;
    std::free(request);
    if (written) {
        handle->lastTraffic = time(nullptr);
        handle->replyOutstanding = 1;
    }
    return written;
}

}  // namespace

void dispatchEvent_(RudHandle* handle, int type, void* record) {
    RudCallbacks table;
    {
        HandleLock lock(handle);
        if (!handle->registration || !handle->registration->handlers) return;
        std::memcpy(&table, handle->registration->handlers, sizeof(table));
    }
    RudBackup* backup = handle->backup;
    switch (type) {
        case RUD_EVENT_ALLOCREPLY: {
            auto* reply = static_cast<rud_allocreply_t*>(record);
            if (table.allocated) table.allocated(reply);
            backupAddAlloc(backup, reply->allocId, reply->consumer, reply->hostCount, reply->hosts);
            break;
        }
        case RUD_EVENT_RECLAIM:
            // The backup keeps reclaimed slots until the client releases them.
            if (table.reclaimed) table.reclaimed(static_cast<rud_allocreclaim*>(record));
            break;
        case RUD_EVENT_CONTAINER: {
            auto* change = static_cast<rud_containerstatechg_t*>(record);
            if (table.containerChanged) table.containerChanged(change);
            backupContainerState(backup, change->containerId, change->state, change->allocId);
            break;
        }
        case RUD_EVENT_HOST: {
            auto* change = static_cast<rud_hoststatechange_t*>(record);
            if (table.hostChanged) table.hostChanged(change);
            backupHostState(backup, change->allocId, change->hostName, change->state);
            break;
        }
        case -1: backupRelease(backup, static_cast<const ReleaseNotice*>(record)); break;
        default: break;
    }
}

void* eventThread_(void* argument) {
    RudHandle* handle = static_cast<RudHandle*>(argument);
    RudCallbacks table;
    std::string name;
    {
        HandleLock lock(handle);
        if (handle->closing || !handle->registration || !handle->registration->handlers) return nullptr;
        std::memcpy(&table, handle->registration->handlers, sizeof(table));
        name = handle->registration->name ? handle->registration->name : "";
        handle->lastTraffic = time(nullptr);
        handle->replyOutstanding = 0;
    }
    for (;;) {
        pollfd waits[2] = {{handle->sock, POLLIN, 0}, {handle->queueSignal, POLLIN, 0}};
        int ready = poll(waits, 2, 1000);
        if (ready < 0 && errno == EINTR) continue;

        pthread_mutex_lock(&handle->lock);
        if (handle->closing) {
            pthread_mutex_unlock(&handle->lock);
            return nullptr;
        }
        bool lost = ready < 0;
        if (!lost && (ready > 0 || handle->events->count > 0 || (handle->ssl && SSL_pending(handle->ssl) > 0))) {
            // Something is ready: take one event, from the queue first.
            int type = 0;
            void* record = nullptr;
            if (rud_message_t* message = rudPopEvent_(handle)) {
                if (handle->events->count == 0) rudDrainSignal_(handle);
                type = message->type;
                record = message->record;
                std::free(message);
            } else if (socketReadable(handle)) {
                const Read read = readEvent(handle, &type, &record);
                lost = read == Read::Lost;
            } else {
                rudDrainSignal_(handle);
            }
            if (!lost) {
                pthread_mutex_unlock(&handle->lock);
                if (record) dispatchEvent_(handle, type, record);
                rudFreeEventRecord_(type, record);
                continue;
            }
        } else if (!lost) {
            // Nothing within the second.
            if (time(nullptr) - handle->lastTraffic < handle->settings->readTimeout) {
                pthread_mutex_unlock(&handle->lock);
                continue;
            }
            // Silence for a whole read time-out after a probe or request: dead.
            lost = handle->replyOutstanding || !probe(handle);
            if (!lost) {
                pthread_mutex_unlock(&handle->lock);
                continue;
            }
        }

        // The connection is lost.
        handle->recovering = 1;
        pthread_mutex_unlock(&handle->lock);
        if (table.connectionLost) table.connectionLost(name.c_str());
        const int result = recover(handle);
        pthread_mutex_lock(&handle->lock);
        handle->recovering = 0;
        if (handle->closing) {
            handle->closing = 0;
            pthread_mutex_unlock(&handle->lock);
            return nullptr;
        }
        pthread_mutex_unlock(&handle->lock);
        if (result != 0) {
            if (table.recoveryFailed) table.recoveryFailed(name.c_str(), result);
            return nullptr;
        }
        if (table.recovered) table.recovered(name.c_str());
        HandleLock lock(handle);
        handle->lastTraffic = time(nullptr);
        handle->replyOutstanding = 0;
    }
}
