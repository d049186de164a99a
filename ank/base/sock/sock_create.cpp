// Socket creation: the synchronous socket call, the privileged-port search,
// passive listeners over one port or a port range, and the socket pool.
#include "ank/base/sock/sockets.h"

#include "common/net/crv_net.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/conf/qrt_env.h"
#include "ank/base/log/qrt_log.h"
#include "ank/base/sock/sock_internal.h"
#include "ank/base/mox/mox_client.h"
#include "ank/base/sock/sockerr.h"
#include "ank/base/proc/syshandle.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

int g_sockFlags = 0;

privPortCursor g_createCursor = {0, 0};
privPortCursor g_eauthCursor = {0, 0};

const int kPoolMax = 256;
int g_pool[kPoolMax];
int g_poolCount = 0;

// The system's family 23 is AF_INET6 here.
int systemFamily(int family) { return family == 23 ? AF_INET6 : family; }

bool logComm() { return (logclass & LC_COMM) != 0; }

int createSockWithCursor(const char* me, privPortCursor& cursor, int family, int type) {
    family = systemFamily(family);
    if (family != AF_INET && family != AF_INET6) {
        qserrno = 3;
        return -1;
    }
    initenv_(nullptr, nullptr);
    const bool externalAuth = qrtParams[QRT_AUTH_].paramValue != nullptr;
    const bool privileged = !nonPrivilegedPorts() && !(externalAuth && !(g_sockFlags & 0x2));
    int sock = Socket_(family, type, 0);
    if (sock < 0) {
        if (logComm()) logMessage_(LOG_DEBUG, "%s: Socket_ failed, %s", me, std::strerror(errno));
        qserrno = 7;
        return -1;
    }
    // Socket_ keeps to IPv4 while IPv6 support is off: bind the same family.
    sockaddr_storage address{};
    address.ss_family = static_cast<sa_family_t>(isIPv6Enabled_() ? family : AF_INET);
    sockaddr* any = reinterpret_cast<sockaddr*>(&address);
    crv_sockaddrSetSpecial(any, CRV_SPECIAL_ANY);
    const socklen_t length = static_cast<socklen_t>(crv_sockaddrLength(any));
    if (!privileged) {
        crv_sockaddrSetPort(any, 0);
        if (bind(sock, any, length) < 0) {
            close(sock);
            qserrno = 7;
            return -1;
        }
    } else {
        int rc = bindPrivilegedPort_(sock, any, length, &cursor);
        if (rc != 0) {
            if (logComm()) {
                if (rc == -1)
                    logMessage_(LOG_DEBUG, "%s: bind failed, %s", me, std::strerror(errno));
                else
                    logMessage_(LOG_DEBUG, "%s: went through all , %s", me, std::strerror(errno));
            }
            close(sock);
            qserrno = 7;
            return -1;
        }
    }
    setNoInherit_(&sock);
    return sock;
}

// Steps 2 to 4 of a passive listener on one port: -1, -3 or a listener.
int listenOnPort(const char* me, int family, int port) {
    addrinfo* list = nullptr;
    int rc = ns_getaddrinfo_(nullptr, port, AI_PASSIVE, family, SOCK_STREAM, &list);
    if (rc != 0) {
        logMessage_(LOG_ERR, "%s: %s() failed, %s.", me, "getaddrinfo", gai_strerror(rc));
        return -1;
    }
    int sock = -1;
    bool bound = false;
    for (addrinfo* a = list; a && !bound; a = a->ai_next) {
        if (sock >= 0) close(sock);
        sock = Socket_(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (sock < 0) continue;
        int on = 1;
        if (setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) < 0)
            logMessage_(LOG_ERR, "%s: cannot set socket options: %s", me, std::strerror(errno));
        bound = bind(sock, a->ai_addr, a->ai_addrlen) == 0;
        if (!bound) qserrno = 7;
    }
    crv_freeaddrinfo(list);
    if (sock < 0) {
        qserrno = 7;
        return -1;
    }
    // Listening fails when every bind failed (Linux would otherwise listen
    // on a port of its own choosing): that is the -3 case.
    if (!bound || listen(sock, 10) < 0) {
        close(sock);
        qserrno = 7;
        return -3;
    }
    return sock;
}

}  // namespace

extern "C" int bindPrivilegedPort_(int sock, struct sockaddr* address, socklen_t length, struct privPortCursor* cursor) {
    if (!cursor->seeded) {
        long mix = static_cast<long>(std::time(nullptr)) | static_cast<long>(getpid());
        cursor->port = 1023 - static_cast<int>(mix & 0x1FF);
        cursor->seeded = 1;
    }
    for (int attempt = 0; attempt < 512; ++attempt) {
        if (cursor->port < 512) cursor->port = 1023;
        crv_sockaddrSetPort(address, htons(static_cast<uint16_t>(cursor->port)));
        --cursor->port;
        if (bind(sock, address, length) == 0) return 0;
        // Ports 512..1023 need CAP_NET_BIND_SERVICE: without it the bind
        // fails with EACCES, one of the "other" errors.
        int error = qsockError_(errno);
        if (error != QSOCK_ADDRINUSE && error != QSOCK_ADDRNOTAVAIL) return -1;
        if (cursor->port < 512) cursor->port = 1023;
    }
    return -2;
}

extern "C" int qsockError_(int systemError) {
    switch (systemError) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
        return QSOCK_WOULDBLOCK;
    case EINPROGRESS: return QSOCK_INPROGRESS;
    case EADDRINUSE: return QSOCK_ADDRINUSE;
    case EADDRNOTAVAIL: return QSOCK_ADDRNOTAVAIL;
    case ECONNRESET: return QSOCK_CONNRESET;
    case ETIMEDOUT: return QSOCK_TIMEDOUT;
    case ECONNREFUSED: return QSOCK_CONNREFUSED;
    default: return systemError;
    }
}

extern "C" int Socket_(int family, int type, int protocol) {
    family = systemFamily(family);
    if (!isIPv6Enabled_()) family = AF_INET;
    // The per-thread synchronous open type of the original system has no
    // meaning here: every socket is a plain one, created close-on-exec.
    return socket(family, type | SOCK_CLOEXEC, protocol);
}

extern "C" int acceptSync_(int sock, struct sockaddr* address, socklen_t* length) {
    return accept4(sock, address, length, SOCK_CLOEXEC);
}

extern "C" int setSockFlags_(int flags) {
    int previous = g_sockFlags;
    g_sockFlags = flags;
    return previous;
}

extern "C" int CreateSock_(int family, int type) {
    return createSockWithCursor("CreateSock_", g_createCursor, family, type);
}

extern "C" int CreateSockEauth_(int family, int type) {
    return createSockWithCursor("CreateSockEauth_", g_eauthCursor, family, type);
}

extern "C" int TcpCreate_(int family, int listenFlag, int port) {
    family = systemFamily(family);
    if (family != 0 && family != AF_INET && family != AF_INET6) {
        qserrno = 3;
        return -1;
    }
    if (!listenFlag) {
        if (family == 0) {
            qserrno = 3;
            return -1;
        }
        int sock = Socket_(family, SOCK_STREAM, 0);
        if (sock < 0) qserrno = 7;
        return sock;
    }
    return listenOnPort("TcpCreate_", family == 0 ? AF_UNSPEC : family, port);
}

extern "C" int createSock2PortRange(int family, uint16_t low, uint16_t high) {
    const char* me = "createSock2PortRange";
    family = systemFamily(family);
    const int resolveFamily = family == 0 ? AF_UNSPEC : family;
    if (high < low || (low == 0 && high == 0)) return listenOnPort(me, resolveFamily, 0);
    // An int walks the range so that a range ending at 65535 ends there.
    for (int port = low; port <= high; ++port) {
        int sock = listenOnPort(me, resolveFamily, port);
        if (sock >= 0) return sock;
    }
    logMessage_(LOG_ERR,
                "%s: All ports in the range <%d-%d> are in use. Set a different port range with "
                "QRT_NIOS_PORT_RANGE in qrt.conf.",
                me, static_cast<int>(low), static_cast<int>(high));
    return -1;
}

extern "C" int sockBind_(int sock, const struct sockaddr* address, socklen_t length) {
    return bind(sock, address, length);
}

extern "C" int sockConnect_(int sock, const struct sockaddr* address, socklen_t length) {
    if (connect(sock, address, length) == 0) return 0;
    errno = qsockError_(errno);
    return -1;
}

extern "C" int setNonBlocking_(int sock) {
    int flags = fcntl(sock, F_GETFL);
    return flags < 0 ? -1 : fcntl(sock, F_SETFL, flags | O_NONBLOCK);
}

extern "C" int setBlocking_(int sock) {
    int flags = fcntl(sock, F_GETFL);
    return flags < 0 ? -1 : fcntl(sock, F_SETFL, flags & ~O_NONBLOCK);
}

extern "C" int opensocks_(int wanted) {
    const char* me = "opensocks_";
    if (wanted < 1 || wanted > kPoolMax) wanted = 15;
    if (logComm()) logMessage_(LOG_DEBUG, "%s: try to allocate num <%d> of socks", me, wanted);
    // A second fill replaces the first: the sockets held before are closed.
    for (int i = 0; i < g_poolCount; ++i) close(g_pool[i]);
    g_poolCount = 0;
    const int family = getPreferredFamily_();
    for (int i = 0; i < wanted; ++i) {
        int sock = CreateSock_(family, SOCK_STREAM);
        if (sock < 0) {
            if (logComm()) logMessage_(LOG_DEBUG, "%s: CreateSock_ failed, iter:<%d> %s", me, i, qrtSysMsg_());
            if (i == 0) return -1;
            break;
        }
        g_pool[g_poolCount++] = sock;
    }
    if (logComm()) logMessage_(LOG_DEBUG, "%s: returning num=<%d>", me, g_poolCount);
    return g_poolCount;
}

extern "C" int isReservedSock_(int descriptor) { return moxIsClientSock_(descriptor); }
