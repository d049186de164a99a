// Messages on a handle's channel: building requests, reading one message,
// and the exchange of one request and its reply while events arrive.
#include "common/wire/CdrInput.h"
#include "ank/install/hux/rud/rud_handle.h"
#include "ank/base/sock/stream.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

int rudExchangeFail(int error) {
    rud_errno = error;
    return -1;
}

// The channel is readable: bytes in the TLS layer or on the socket.
bool waitReadable(RudHandle* handle, int timeoutMs) {
    if (handle->ssl && SSL_pending(handle->ssl) > 0) return true;
    return sockWaitReadable_(handle->sock, timeoutMs) == 1;
}

}  // namespace

int64_t rudMaxBody_() {
    const size_t limit = vor::maxFrameSize();
    return limit > INT32_MAX ? INT32_MAX : static_cast<int64_t>(limit);
}

int rudWriteAll_(RudHandle* handle, const char* data, int length) {
    if (handle->sock < 0) return -1;
    return handle->ssl ? sslWriteFix_(handle->ssl, data, length) : sockWriteFix_(handle->sock, data, length);
}

int rudReadAll_(RudHandle* handle, char* data, int length) {
    if (handle->sock < 0) return -1;
    return handle->ssl ? sslReadFix_(handle->ssl, data, length) : sockReadFix_(handle->sock, data, length);
}

void rudBreakChannel_(RudHandle* handle) {
    // Replies are matched by opcode only: a stream that lost its step would
    // hand a late or partial reply to the next request. Shutting it down
    // lets the event thread see a dead connection and recover.
    if (handle->sock >= 0) ::shutdown(handle->sock, SHUT_RDWR);
    handle->broken = true;
}

extern "C" int readMessage_(RudHandle* handle, const char* request, int length, PacketHeader* header, char** body) {
    *body = nullptr;
    if (handle->broken) return rudExchangeFail(26);
    if (request && length > 0) {
        if (rudWriteAll_(handle, request, length) != length) {
            rudBreakChannel_(handle);
            return rudExchangeFail(26);
        }
        handle->lastTraffic = time(nullptr);
        handle->replyOutstanding = 1;
    }
    if (!waitReadable(handle, handle->settings->readTimeout * 1000)) {
        rudBreakChannel_(handle);
        return rudExchangeFail(27);
    }
    char raw[PACKET_HEADER_SIZE];
    if (rudReadAll_(handle, raw, PACKET_HEADER_SIZE) != PACKET_HEADER_SIZE) {
        rudBreakChannel_(handle);
        return rudExchangeFail(26);
    }
    XDR xdrs;
    xdrmem_create(&xdrs, raw, PACKET_HEADER_SIZE, XDR_DECODE);
    if (!xdr_packetHeader_(&xdrs, header)) {
        rudBreakChannel_(handle);
        return rudExchangeFail(3);
    }
    // A peer's length is never allocated unchecked.
    if (header->length < 0 || header->length > rudMaxBody_()) {
        rudBreakChannel_(handle);
        return rudExchangeFail(13);
    }
    if (header->length > 0) {
        char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(header->length)));
        if (!buffer) {
            rudBreakChannel_(handle);
            return rudExchangeFail(2);
        }
        if (rudReadAll_(handle, buffer, header->length) != header->length) {
            std::free(buffer);
            rudBreakChannel_(handle);
            return rudExchangeFail(26);
        }
        *body = buffer;
    }
    handle->lastTraffic = time(nullptr);
    handle->replyOutstanding = 0;
    return header->length;
}

int rudQueueEvent_(RudHandle* handle, int type, void* record) {
    rud_message_t* message = static_cast<rud_message_t*>(std::malloc(sizeof(rud_message_t)));
    if (!message) return -1;
    message->type = type;
    message->record = record;
    pthread_mutex_lock(rudLibLock_());
    const int pushed = listPushBack_(handle->events, message);
    pthread_mutex_unlock(rudLibLock_());
    if (pushed < 0) {
        std::free(message);
        return -1;
    }
    const uint64_t one = 1;
    (void)!::write(handle->queueSignal, &one, sizeof(one));
    return 0;
}

rud_message_t* rudPopEvent_(RudHandle* handle) {
    return static_cast<rud_message_t*>(listPopFront_(handle->events));
}

void rudDrainSignal_(RudHandle* handle) {
    uint64_t count = 0;
    (void)!::read(handle->queueSignal, &count, sizeof(count));
}

extern "C" int rud_callDaemon_(RudHandle* handle, const char* request, int length, PacketHeader* header,
                               char** reply, int expected) {
    if (reply) *reply = nullptr;
    HandleLock lock(handle);
    if (handle->recovering) return rudExchangeFail(64);
    for (bool first = true;; first = false) {
        char* body = nullptr;
        const int got = readMessage_(handle, first ? request : nullptr, first ? length : 0, header, &body);
        if (got < 0) return -1;
        if (header->opCode == 110) {
            std::free(body);
            return rudExchangeFail(header->status);
        }
        if (header->opCode == expected) {
            if (reply)
                *reply = body;
            else
                std::free(body);
            if (header->status == 0) rudReleaseHook_(handle, request, length, header->opCode);
            return got;
        }
        // An event that came while waiting: queued for the event thread.
        if (body) {
            XDR xdrs;
            xdrmem_create(&xdrs, body, static_cast<uint32_t>(got), XDR_DECODE);
            int type = 0;
            if (void* record = decodeEvent_(&xdrs, header, &type))
                if (rudQueueEvent_(handle, type, record) < 0) freeEvent_(type, record);
            std::free(body);
        }
    }
}

// Sends a request on the channel and reads until the reply of opcode
// expected, queueing events of the host query and dropping the rest.
// The body length, or -1.
int rudDirectExchange_(RudHandle* handle, const char* request, int length, int expected, PacketHeader* header,
                   char** body, bool queueEvents) {
    for (bool first = true;; first = false) {
        const int got = readMessage_(handle, first ? request : nullptr, first ? length : 0, header, body);
        if (got < 0) return -1;
        if (header->opCode == expected) return got;
        if (queueEvents && *body) {
            XDR xdrs;
            xdrmem_create(&xdrs, *body, static_cast<uint32_t>(got), XDR_DECODE);
            int type = 0;
            if (void* record = decodeEvent_(&xdrs, header, &type)) {
                HandleLock lock(handle);
                if (rudQueueEvent_(handle, type, record) < 0) freeEvent_(type, record);
            }
        }
        std::free(*body);
        *body = nullptr;
    }
}

int rudBuildRequest_(int opCode, int estimate, const std::function<bool(XDR*, PacketHeader*)>& encode,
                     char** buffer) {
    *buffer = nullptr;
    if (estimate < 0 || estimate > INT32_MAX - PACKET_HEADER_SIZE) return rudExchangeFail(3);
    const uint32_t size = static_cast<uint32_t>(estimate) + PACKET_HEADER_SIZE;
    char* data = static_cast<char*>(std::calloc(1, size));
    if (!data) return rudExchangeFail(2);
    XDR xdrs;
    xdrmem_create(&xdrs, data, size, XDR_ENCODE);
    PacketHeader header;
    initPacketHeader_(&header);
    header.opCode = opCode;
    bool ok = xdrs.x_ops->x_setpostn(&xdrs, PACKET_HEADER_SIZE) && encode(&xdrs, &header);
    const uint32_t end = ok ? xdrs.x_ops->x_getpostn(&xdrs) : 0;
    if (ok) {
        header.version = PACKET_HEADER_VERSION;
        header.length = static_cast<int32_t>(end - PACKET_HEADER_SIZE);
        ok = xdrs.x_ops->x_setpostn(&xdrs, 0) && xdr_packetHeader_(&xdrs, &header);
    }
    if (!ok) {
        std::free(data);
        return rudExchangeFail(3);
    }
    *buffer = data;
    return static_cast<int>(end);
}

int rudBuildEmptyRequest_(int opCode, char** buffer) {
    return rudBuildRequest_(opCode, 0, [](XDR*, PacketHeader*) { return true; }, buffer);
}

int rudExchange_(RudHandle* handle, const char* request, int length, int expected, PacketHeader* header, char** body,
                 int* bodyLength, bool notResponding25) {
    *body = nullptr;
    header->opCode = -1;
    const int got = rud_callDaemon_(handle, request, length, header, body, expected);
    if (got < 0) {
        // The daemon's own refusals (110) and a recovery in progress keep
        // their numbers; only the transport's failures become 25.
        if (notResponding25 && header->opCode != 110 && rud_errno != 64) rud_errno = 25;
        return -1;
    }
    if (header->status != 0) {
        std::free(*body);
        *body = nullptr;
        return rudExchangeFail(header->status);
    }
    if (bodyLength) *bodyLength = got;
    return 0;
}

bool rudDecodeBody_(char* body, int length, PacketHeader*, const std::function<bool(XDR*)>& decode) {
    XDR xdrs;
    xdrmem_create(&xdrs, body, body ? static_cast<uint32_t>(length) : 0, XDR_DECODE);
    return decode(&xdrs);
}
