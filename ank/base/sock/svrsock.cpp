// The server-socket record: a listener with its port and address.
#include "ank/base/sock/sockets.h"

#include "common/net/crv_net.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/log/qrt_log.h"

#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Equals the size of sockaddr_storage on Linux, so an address of either family fits.
const int kAddressSize = 128;

// A bound socket of the first passive address of the port that binds; -1.
int bindPassive(int port, struct sockaddr* out) {
    const char* me = "svrsockCreate_";
    // The dual-stack probe decides the family of a listener without address.
    const int family = crv_isIPv6Usable() == 1 ? AF_INET6 : AF_INET;
    addrinfo* list = nullptr;
    int rc = ns_getaddrinfo_(nullptr, port, AI_PASSIVE, family, SOCK_STREAM, &list);
    if (rc != 0) {
        // The resolver returns its own codes, which gai_strerror and not strerror can put into
        // words.
        logMessage_(LOG_ERR, "%s: %s() failed, %s.", me, "getaddrinfo", gai_strerror(rc));
        return -1;
    }
    int sock = -1;
    for (addrinfo* a = list; a; a = a->ai_next) {
        sock = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        // A family the kernel does not support fails here, and the next address gets its turn.
        if (sock < 0) continue;
        int on = 1;
        // The option lets the port be bound again while old connections linger in TIME_WAIT.
        // Failing to set it is logged, and the bind is tried regardless.
        if (setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) < 0)
            logMessage_(LOG_ERR, "%s: cannot set socket options: %s", me, std::strerror(errno));
        if (bind(sock, a->ai_addr, a->ai_addrlen) == 0) {
            std::memcpy(out, a->ai_addr, a->ai_addrlen <= kAddressSize ? a->ai_addrlen : kAddressSize);
            break;
        }
        close(sock);
        // Without the reset, running off the end of the list would return the number of a closed
        // descriptor.
        sock = -1;
    }
    crv_freeaddrinfo(list);
    return sock;
}

}  // namespace

extern "C" struct svrsock* svrsockCreate_(int port, int backlog, const struct sockaddr* address, void* userData) {
    svrsock* record = static_cast<svrsock*>(std::calloc(1, sizeof(svrsock)));
    sockaddr* buffer = static_cast<sockaddr*>(std::calloc(1, kAddressSize));
    // Either allocation may have failed; free accepts null, so both are released without asking
    // which.
    if (!record || !buffer) {
        std::free(record);
        std::free(buffer);
        qserrno = 23;
        return nullptr;
    }
    record->addr = buffer;
    record->backlog = backlog > 0 ? backlog : 1024;
    record->userData = userData;
    // calloc left 0 here, which is a valid descriptor; the failure path below would then close the
    // process's standard input.
    record->sock = -1;
    if (address) {
        int length = crv_sockaddrLength(address);
        // An address without a usable length leaves sock at -1 and so ends in the common failure
        // path.
        if (length > 0) {
            std::memcpy(buffer, address, static_cast<size_t>(length));
            record->sock = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (record->sock >= 0 && bind(record->sock, buffer, static_cast<socklen_t>(length)) < 0) {
                close(record->sock);
                record->sock = -1;
            }
            int boundPort = crv_sockaddrGetPort(buffer);
            // The address's own port replaces the port argument. It is in network order: 8080
            // reads as 36895 on a little-endian machine until ntohs turns it round.
            port = boundPort >= 0 ? ntohs(static_cast<uint16_t>(boundPort)) : 0;
        }
    } else {
        record->sock = bindPassive(port, buffer);
    }
    bool ok = record->sock >= 0 && listen(record->sock, record->backlog) == 0;
    // With port 0 the system picks one at bind time. getsockname overwrites buffer with the real
    // address, so the record's addr and port agree.
    if (ok && port == 0) {
        socklen_t length = kAddressSize;
        ok = getsockname(record->sock, buffer, &length) == 0;
        int boundPort = ok ? crv_sockaddrGetPort(buffer) : -1;
        ok = ok && boundPort >= 0;
        if (ok) port = ntohs(static_cast<uint16_t>(boundPort));
    }
    if (!ok) {
        if (record->sock >= 0) close(record->sock);
        std::free(buffer);
        std::free(record);
        qserrno = 7;
        return nullptr;
    }
    record->port = static_cast<uint16_t>(port);
    return record;
}

extern "C" int svrsockAccept_(struct svrsock* record) {
    if (!record) {
        qserrno = 3;
        return -1;
    }
    // The peer's address is not asked for. Close-on-exec has to be requested here because an
    // accepted socket does not inherit it from the listener.
    int sock = accept4(record->sock, nullptr, nullptr, SOCK_CLOEXEC);
    if (sock < 0) qserrno = 8;
    return sock;
}

extern "C" char* svrsockToString_(const struct svrsock* record) {
    if (!record) {
        qserrno = 3;
        return nullptr;
    }
    const char* host = qs_getmyhostname2();
    if (!host) {
        qserrno = 3;
        return nullptr;
    }
    // The colon, up to five digits of a 16-bit port and the terminator need 7 bytes, so 8 is
    // enough even for 65535.
    size_t size = std::strlen(host) + 8;
    char* text = static_cast<char*>(std::malloc(size));
    if (!text) {
        qserrno = 23;
        return nullptr;
    }
    std::snprintf(text, size, "%s:%u", host, static_cast<unsigned>(record->port));
    return text;
}

// Closes the listener and frees the address and the record; userData stays the creator's to
// release.
extern "C" void svrsockDestroy_(struct svrsock* record) {
    if (!record) return;
    if (record->sock >= 0) close(record->sock);
    std::free(record->addr);
    std::free(record);
}
