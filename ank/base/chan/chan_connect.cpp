// Connecting channels, and datagrams on them.
#include "ank/base/chan/chan_internal.h"

#include "common/net/crv_net.h"
#include "ank/base/hosts/hostcache.h"
#include "ank/base/log/qrt_log.h"
#include "ank/base/sock/sock_internal.h"
#include "ank/base/sock/sockerr.h"
#include "ank/base/sock/sockets.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>

namespace {

std::string peerText(const sockaddr* address, bool ipv4Generation) {
    if (!address) return std::string();
    if (ipv4Generation) return sockAddrToString_(reinterpret_cast<const sockaddr_in*>(address));
    char text[64];
    const char* numeric = crv_sockaddrToString(address, text, sizeof(text));
    return numeric ? numeric : "";
}

bool traceOrComm() { return (logclass & (LC_TRACE | LC_COMM)) != 0; }

int connectChannel(const char* me, int chfd, const sockaddr* address, int timeoutMs, bool ipv4Generation) {
    if (!chanimpl::inRange(chfd) || chans_[chfd].state != CH_CREATED || !address) {
        qserrno = 83;
        return -1;
    }
    chanData& slot = chans_[chfd];
    const std::string peer = peerText(address, ipv4Generation);
    if (traceOrComm())
        logMessage_(LOG_DEBUG2, "%s: Connecting chan=%d to peer %s timeout %d", me, chfd, peer.c_str(), timeoutMs);
    const socklen_t length = static_cast<socklen_t>(crv_sockaddrLength(address));
    if (slot.type == CH_DGRAM) {
        if (connect(slot.handle, address, length) < 0) {
            errno = qsockError_(errno);
            qserrno = 70;
            return -1;
        }
        slot.state = CH_CONNECTED;
        return 0;
    }
    if (timeoutMs == 0) {
        if (connect(slot.handle, address, length) < 0) {
            errno = qsockError_(errno);
            qserrno = errno == QSOCK_TIMEDOUT ? 12 : 70;
            return -1;
        }
        slot.state = CH_CONNECTED;
        return 0;
    }
    // The system this came from ran a timed connect in a thread of a
    // 4096-byte stack (below the minimum here) and waited for it; a
    // non-blocking connect and a poll give the same results without one.
    int error = 0;
    switch (connectWithin_(slot.handle, address, length, timeoutMs, &error)) {
    case CONNECT_DONE:
        slot.state = CH_CONNECTED;
        return 0;
    case CONNECT_FAILED:
    case CONNECT_FAILED_LATE:
        logMessage_(LOG_DEBUG, "%s: connected failed with error=%d, peer=%s, chfd=%d", "chanConnect_", error,
                    peer.c_str(), chfd);
        if (error == QSOCK_ADDRINUSE) error = QSOCK_CONNREFUSED;
        errno = error;
        qserrno = 70;
        return -1;
    case CONNECT_TIMEDOUT:
        qserrno = 12;
        return -1;
    default:
        errno = error;
        qserrno = 71;
        return -1;
    }
}

int sendDgram(const char* me, int chfd, const char* data, int length, const sockaddr* to, bool ipv4Generation) {
    if (!chanimpl::inRange(chfd) || chans_[chfd].type != CH_DGRAM || chans_[chfd].handle < 0) {
        qserrno = 83;
        return -1;
    }
    const chanData& slot = chans_[chfd];
    if (traceOrComm())
        logMessage_(LOG_DEBUG3, "%s: Sending message size=%d peer=%s chan=%d", me, length,
                    peerText(to, ipv4Generation).c_str(), chfd);
    ssize_t sent;
    if (slot.state == CH_CONNECTED)
        sent = send(slot.handle, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    else
        sent = sendto(slot.handle, data, static_cast<size_t>(length), MSG_NOSIGNAL, to,
                      to ? static_cast<socklen_t>(crv_sockaddrLength(to)) : 0);
    if (sent < 0) {
        errno = qsockError_(errno);
        qserrno = 2;
        return -1;
    }
    return 0;
}

int receiveDgram(const char* me, int chfd, char* buffer, int size, sockaddr* from, socklen_t fromSize, int timeoutMs,
                 bool ipv4Generation) {
    if (!chanimpl::inRange(chfd) || chans_[chfd].type != CH_DGRAM || chans_[chfd].handle < 0) {
        qserrno = 83;
        return -1;
    }
    const chanData& slot = chans_[chfd];
    if (traceOrComm()) logMessage_(LOG_DEBUG2, "%s: Receive on chan %d timeout=%d", me, chfd, timeoutMs);
    const bool waited = timeoutMs >= 0;
    if (waited) {
        timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        int ready = waitReadable_(slot.handle, timeoutMs > 0 ? &limit : nullptr);
        if (ready < 0) {
            qserrno = 71;
            return -1;
        }
        if (ready == 0) {
            qserrno = 12;
            return -1;
        }
    }
    const bool connected = slot.state == CH_CONNECTED;
    socklen_t length = fromSize;
    ssize_t got = connected ? recv(slot.handle, buffer, static_cast<size_t>(size), 0)
                            : recvfrom(slot.handle, buffer, static_cast<size_t>(size), 0, from,
                                       from ? &length : nullptr);
    if (got < 0) {
        int error = qsockError_(errno);
        errno = error;
        qserrno = connected && waited && error == QSOCK_CONNREFUSED ? 5 : 2;
        return -1;
    }
    if (!connected && from && (logclass & (LC_COMM | LC_XDR))) {
        if (ipv4Generation) {
            char text[INET_ADDRSTRLEN] = "";
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(from)->sin_addr, text, sizeof(text));
            logMessage_(LOG_DEBUG, "%s: datagram is from <%s>", me, text);
        } else {
            char text[64];
            const char* numeric = crv_sockaddrToString(from, text, sizeof(text));
            logMessage_(LOG_DEBUG, "%s: datagram comes from <%s>", me, numeric ? numeric : "<unknown>");
        }
    }
    return 0;
}

}  // namespace

extern "C" int chanConnect_(int chfd, const struct sockaddr_in* address, int timeoutMs) {
    return connectChannel("chanConnect_", chfd, reinterpret_cast<const sockaddr*>(address), timeoutMs, true);
}

extern "C" int chanConnectExt_(int chfd, const struct sockaddr* address, int timeoutMs) {
    return connectChannel("chanConnectExt_", chfd, address, timeoutMs, false);
}

extern "C" int chanSendDgram_(int chfd, const char* data, int length, const struct sockaddr_in* to) {
    return sendDgram("chanSendDgram_", chfd, data, length, reinterpret_cast<const sockaddr*>(to), true);
}

extern "C" int chanSendDgramExt_(int chfd, const char* data, int length, const struct sockaddr* to) {
    return sendDgram("chanSendDgramExt_", chfd, data, length, to, false);
}

extern "C" int chanRcvDgram_(int chfd, char* buffer, int size, struct sockaddr_in* from, int timeoutMs) {
    return receiveDgram("chanRcvDgram_", chfd, buffer, size, reinterpret_cast<sockaddr*>(from), sizeof(sockaddr_in),
                        timeoutMs, true);
}

extern "C" int chanRcvDgramExt_(int chfd, char* buffer, int size, struct sockaddr_storage* from, int timeoutMs) {
    return receiveDgram("chanRcvDgramExt_", chfd, buffer, size, reinterpret_cast<sockaddr*>(from),
                        sizeof(sockaddr_storage), timeoutMs, false);
}
