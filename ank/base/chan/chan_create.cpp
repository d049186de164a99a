// Creating channels: server sockets, client sockets, adopted and accepted
// connections, and buffered client channels opened in one step.
#include "ank/base/chan/chan_internal.h"

#include "common/net/crv_net.h"
#include "ank/base/hosts/hostcache.h"
#include "ank/base/conf/qrt_env.h"
#include "ank/base/log/qrt_log.h"
#include "ank/base/sock/sock_internal.h"
#include "ank/base/sock/sockerr.h"
#include "ank/base/sock/sockets.h"
#include "ank/base/proc/syshandle.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Every way of obtaining a channel starts by taking a slot with chanAllocSlot_, makes or receives
// a socket, and records it with occupy. A slot counts as taken only once occupy has stored the
// handle, so no second chanAllocSlot_ may run in between. After a failure the slot goes back
// through freeSlot, in many paths by way of failSlot. A stream that is connected at once gets its
// queues here, while a pending connect is handed over in state CH_CONNECTING for chanSelect_ to
// finish.
privPortCursor g_clientCursor = {0, 0};
// Kept apart from g_clientCursor, so chanClientSockExt_ and chanClientSock go through privileged
// ports independently.
privPortCursor g_clientExtCursor = {0, 0};

// The system's family 23 is AF_INET6 here.
int systemFamily(int family) { return family == 23 ? AF_INET6 : family; }

// Common failure exit: closes the socket if there is one, returns the slot to the table, and sets
// qserrno last so that the clean-up cannot overwrite it. A sock of -1 means that no socket is
// open. The result is passed through so callers can write it as a single return.
int failSlot(int chfd, int sock, int error, int result) {
    if (sock >= 0) chanimpl::closeKeepingErrno(sock);
    chanimpl::freeSlot(chfd);
    qserrno = error;
    return result;
}

// Storing the handle is what marks the slot as taken, because chanAllocSlot_ looks for a handle of
// -1. The queues are left as they are.
void occupy(int chfd, int sock, int type, int state) {
    chans_[chfd].handle = sock;
    chans_[chfd].type = type;
    chans_[chfd].state = state;
}

// Only CH_LISTEN channels are accepted by acceptOn, so a datagram server channel is refused there.
int serverType(int socketType) { return socketType == SOCK_DGRAM ? CH_DGRAM : CH_LISTEN; }

// Socket, wildcard bind and port choice of the two client-socket calls.
int clientSock(privPortCursor& cursor, int family, int type, int protocol, int flags) {
    // The slot is taken before the socket, so a full table costs no system call and leaves nothing
    // to close.
    int chfd = chanAllocSlot_();
    if (chfd < 0) {
        qserrno = 81;
        return -1;
    }
    int sock = socket(family, type | SOCK_CLOEXEC, protocol);
    if (sock < 0) {
        // The log shows 23 for IPv6, the reverse of the mapping in systemFamily, so the text uses
        // the same number as callers may pass.
        logMessage_(LOG_ERR, "chanClientSock: socket call failed errno=%d AF_INET=%d SOCK_STREAM=%d domain=%d type=%d",
                    qsockError_(errno), 2, 1, family == AF_INET6 ? 23 : family, type);
        return failSlot(chfd, -1, 7, -1);
    }
    // The result is ignored: a refused buffer size does not stop the channel from being opened.
    int size = 32768;
    setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
    sockaddr_storage address{};
    address.ss_family = static_cast<sa_family_t>(family);
    sockaddr* any = reinterpret_cast<sockaddr*>(&address);
    crv_sockaddrSetSpecial(any, CRV_SPECIAL_ANY);
    const socklen_t length = static_cast<socklen_t>(crv_sockaddrLength(any));
    int rc;
    // A privileged port is tried only when bit 0 is set and nonPrivilegedPorts() is false.
    // Otherwise port 0 lets the kernel pick a free one.
    if ((flags & 1) && !nonPrivilegedPorts()) {
        rc = bindPrivilegedPort_(sock, any, length, &cursor);
    } else {
        crv_sockaddrSetPort(any, 0);
        rc = bind(sock, any, length);
    }
    if (rc != 0) return failSlot(chfd, sock, 7, -1);
    setNoInherit_(&sock);
    // The channel is CH_CREATED, not connected, and has no queues, so chanSelect_ passes over it
    // until chanSetIoMode_ creates them for a stream.
    occupy(chfd, sock, type == SOCK_STREAM ? CH_STREAM : CH_DGRAM, CH_CREATED);
    return chfd;
}

// Shared by both accept calls; me is only the name shown in the log. The return value is a new
// channel number, not a socket.
int acceptOn(const char* me, int chfd, sockaddr* from, socklen_t size) {
    if (!chanimpl::inRange(chfd) || chans_[chfd].type != CH_LISTEN || chans_[chfd].handle < 0) {
        qserrno = 83;
        return -1;
    }
    // A local copy, because accept4 writes the real address length back. With a null from, both
    // pointers must be null.
    socklen_t length = size;
    int sock = accept4(chans_[chfd].handle, from, from ? &length : nullptr, SOCK_CLOEXEC);
    if (sock < 0) {
        qserrno = 7;
        return -1;
    }
    // Flag 0x10 makes the socket non-blocking, and leaving out 0x4 asks for queues, so an accepted
    // channel is buffered from the start.
    int channel = chanAdoptSocket_(sock, 0x10);
    if (channel < 0) {
        int rc = close(sock);
        if (rc < 0) logMessage_(LOG_ERR, "%s: closesocket failed, ret=%d code=%d", me, rc, errno);
    }
    return channel;
}

// Returns an empty string when the address cannot be read, which openChannel takes as a sign to
// leave out its second log line.
std::string localAddressText(int sock, bool ipv4Only) {
    sockaddr_storage local{};
    socklen_t length = sizeof(local);
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&local), &length) < 0) return std::string();
    if (ipv4Only && local.ss_family == AF_INET) return sockAddrToString_(reinterpret_cast<sockaddr_in*>(&local));
    // The longest numeric IPv6 form takes 46 bytes with its terminator, so 64 is enough for a
    // plain address.
    char text[64];
    const char* numeric = crv_sockaddrToString(reinterpret_cast<sockaddr*>(&local), text, sizeof(text));
    return numeric ? numeric : "";
}

// The steps of chanOpen and chanOpenExt_ once the address is known.
int openChannel(const char* me, sockaddr* target, int flags) {
    int chfd = chanAllocSlot_();
    if (chfd < 0) {
        chanError = CHANE_NOSLOT;
        return -1;
    }
    chans_[chfd].type = CH_STREAM;
    // The flags are changed just for the CreateSock_ call and put back right after it, so later
    // sockets are unaffected. With bit 0 of flags set the value is 1 | 2 = 3, otherwise 1.
    int previous = setSockFlags_(1 | ((flags & 1) ? 2 : 0));
    int sock = CreateSock_(target->sa_family == AF_INET6 ? 23 : target->sa_family, SOCK_STREAM);
    setSockFlags_(previous);
    // The socket must be non-blocking before connect, or the call would wait for the peer instead
    // of returning a pending channel.
    if (sock < 0 || setNonBlocking_(sock) < 0) {
        // Passing qserrno back in keeps the value it had before the clean-up.
        failSlot(chfd, sock, qserrno, -1);
        chanError = CHANE_OPEN;
        return -1;
    }
    const socklen_t length = static_cast<socklen_t>(crv_sockaddrLength(target));
    if (connect(sock, target, length) == 0) {
        occupy(chfd, sock, CH_STREAM, CH_CONNECTED);
        // No select pass will complete this connect, so the queues have to be made now. If only
        // one could be allocated, freeSlot releases it.
        if (!chanimpl::createQueues(chfd)) return failSlot(chfd, sock, 23, -1);
        return chfd;
    }
    // Saved at once, since the logging and address lookups below may change errno.
    int error = qsockError_(errno);
    if (error == QSOCK_WOULDBLOCK || error == QSOCK_INPROGRESS) {
        // The queues stay null while the connect is pending. Until chanSelect_ sees the socket
        // writable, the queue calls refuse the channel with CHANE_NOSOCKET.
        occupy(chfd, sock, CH_STREAM, CH_CONNECTING);
        return chfd;
    }
    logMessage_(LOG_ERR, "%s: connect() failed, cc=%d, errno=%d", me, -1, error);
    std::string local = localAddressText(sock, target->sa_family == AF_INET);
    if (!local.empty()) {
        std::string remote;
        if (target->sa_family == AF_INET) {
            remote = sockAddrToString_(reinterpret_cast<sockaddr_in*>(target));
        } else {
            char text[64];
            const char* numeric = crv_sockaddrToString(target, text, sizeof(text));
            remote = numeric ? numeric : "";
        }
        logMessage_(LOG_ERR, "%s: connect() failed, laddr=%s, addr=%s", me, local.c_str(), remote.c_str());
    }
    // The caller finds the translated connect error in errno, and closeKeepingErrno carries it
    // past the close.
    errno = error;
    chanimpl::closeKeepingErrno(sock);
    chanimpl::freeSlot(chfd);
    chanError = CHANE_OPEN;
    return -1;
}

}  // namespace

// Failures can be told apart by result: -1 for no slot or socket, -2 for bind, -3 for listen.
extern "C" int chanServSocket_(int type, int port, int backlog, int flags) {
    int chfd = chanAllocSlot_();
    if (chfd < 0) {
        qserrno = 81;
        return -1;
    }
    int sock = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (sock < 0) return failSlot(chfd, -1, 7, -1);
    // Must come before bind, where the option takes effect.
    if (flags & 0x40) {
        int on = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) < 0) return failSlot(chfd, sock, 7, -2);
    setNoInherit_(&sock);
    // A backlog below 1 leaves the socket bound but not listening, as datagram sockets need,
    // because listen fails on them.
    if (backlog >= 1 && listen(sock, backlog) < 0) return failSlot(chfd, sock, 7, -3);
    occupy(chfd, sock, serverType(type), CH_SERVER);
    return chfd;
}

extern "C" int chanServSocketExt_(int type, int port, int backlog, int flags) {
    // Bit 0x40 asked for exclusive use of the address: Linux binds a port
    // exclusively unless SO_REUSEADDR or SO_REUSEPORT is set, so it adds
    // nothing.
    (void)flags;
    int chfd = chanAllocSlot_();
    if (chfd < 0) {
        qserrno = 81;
        return -1;
    }
    const int family = crv_isIPv6Usable() == 1 ? AF_INET6 : AF_INET;
    addrinfo* list = nullptr;
    int rc = crv_getaddrinfo(nullptr, port, AI_PASSIVE, family, type, &list);
    if (rc != 0) {
        logMessage_(LOG_ERR, "%s: %s() failed, %s.", "chanServSocketExt_", "getaddrinfo", gai_strerror(rc));
        chanimpl::freeSlot(chfd);
        return -1;
    }
    int sock = -1;
    // Stops at the first entry that can be both created and bound. A socket that fails to bind is
    // closed and reset to -1, which keeps the loop going.
    for (addrinfo* entry = list; entry && sock < 0; entry = entry->ai_next) {
        sock = socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
        if (sock < 0) continue;
        if (bind(sock, entry->ai_addr, entry->ai_addrlen) < 0) {
            close(sock);
            sock = -1;
        }
    }
    crv_freeaddrinfo(list);
    // Nothing is left to close here. Unlike chanServSocket_, a failed bind gives -1, not -2.
    if (sock < 0) return failSlot(chfd, -1, 7, -1);
    if (backlog >= 1 && listen(sock, backlog) < 0) return failSlot(chfd, sock, 7, -3);
    occupy(chfd, sock, serverType(type), CH_SERVER);
    return chfd;
}

extern "C" int chanClientSock(int family, int type, int flags) {
    if (family != AF_INET) {
        qserrno = 83;
        return -1;
    }
    return clientSock(g_clientCursor, AF_INET, type, 0, flags);
}

extern "C" int chanClientSockExt_(int family, int type, int protocol, int flags) {
    // Both 23 and the system's own AF_INET6 pass the check below.
    family = systemFamily(family);
    if (family != AF_INET && family != AF_INET6) {
        qserrno = 83;
        return -1;
    }
    return clientSock(g_clientExtCursor, family, type, protocol, flags);
}

// Flag 0x10 makes the socket non-blocking and 0x4 leaves out the queues. Without queues
// chanSelect_ does not add the stream's socket, so the caller must watch it itself.
extern "C" int chanAdoptSocket_(int sock, int flags) {
    int chfd = chanAllocSlot_();
    if (chfd < 0) {
        qserrno = 81;
        return -1;
    }
    if ((flags & 0x10) && setNonBlocking_(sock) < 0) {
        chanimpl::freeSlot(chfd);
        qserrno = 7;
        return -1;
    }
    occupy(chfd, sock, CH_STREAM, CH_CONNECTED);
    if (!(flags & 0x4) && !chanimpl::createQueues(chfd)) return failSlot(chfd, sock, 23, -1);
    return chfd;
}

extern "C" int chanAccept_(int chfd, struct sockaddr_in* from) {
    return acceptOn("chanAccept_", chfd, reinterpret_cast<sockaddr*>(from), sizeof(sockaddr_in));
}

extern "C" int chanAcceptExt_(int chfd, struct sockaddr_storage* from) {
    return acceptOn("chanAcceptExt_", chfd, reinterpret_cast<sockaddr*>(from), sizeof(sockaddr_storage));
}

extern "C" int chanOpen(const struct chanAddr* address) {
    if (!address) {
        chanError = CHANE_NOADDR;
        return -1;
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    // Address and port are copied unconverted, so the caller supplies them in network byte order.
    target.sin_addr = address->addr;
    target.sin_port = address->port;
    return openChannel("chanOpen", reinterpret_cast<sockaddr*>(&target), address->flags);
}

extern "C" int chanOpenExt_(const struct sockaddr* address, uint16_t port, int flags) {
    if (!address || (address->sa_family != AF_INET && address->sa_family != AF_INET6)) {
        chanError = CHANE_NOADDR;
        return -1;
    }
    sockaddr_storage target{};
    // Copied so that the port can be replaced without touching the caller's const address. The
    // port argument overrides any port stored there.
    std::memcpy(&target, address, static_cast<size_t>(crv_sockaddrLength(address)));
    crv_sockaddrSetPort(reinterpret_cast<sockaddr*>(&target), port);
    return openChannel("chanOpenExt_", reinterpret_cast<sockaddr*>(&target), flags);
}
