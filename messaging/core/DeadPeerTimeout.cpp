/*
 * Turns one bound in seconds into keep-alive and send time-out values and sets them on a socket.
 * The bound comes from the environment or the default, deadPeerProbes() splits it, and
 * applyDeadPeerTimeout() writes the parts.
 */
#include "messaging/core/DeadPeerTimeout.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace tranzo {

const char* const INTERNAL_LINK_TIMEOUT_SETTING = "KELO_INTERNAL_LINK_TIMEOUT";

int internalLinkTimeout(const char* setting) {
    if (setting == nullptr || *setting == '\0') return DEFAULT_INTERNAL_LINK_TIMEOUT;
    char* end = nullptr;
    // strtol leaves errno alone on success, so an old value must be cleared first. Trailing text
    // is refused too: "20s" gives 15, not 20.
    errno = 0;
    const long value = std::strtol(setting, &end, 10);
    if (errno != 0 || *end != '\0' || value < SHORTEST_INTERNAL_LINK_TIMEOUT || value > LONGEST_INTERNAL_LINK_TIMEOUT)
        return DEFAULT_INTERNAL_LINK_TIMEOUT;
    return static_cast<int>(value);
}

int internalLinkTimeout() { return internalLinkTimeout(std::getenv(INTERNAL_LINK_TIMEOUT_SETTING)); }

// For 15: idle 5, interval 10 / 5 = 2, count 10 / 2 = 5, user time-out 15000 - 1000 = 14000 ms.
// For 2, the floor of 1 gives 1, 1, 1 and 1500 ms.
DeadPeerProbes deadPeerProbes(int seconds) {
    DeadPeerProbes probes{};
    probes.idleSeconds = std::max(1, seconds / 3);
    probes.intervalSeconds = std::max(1, (seconds - probes.idleSeconds) / 5);
    probes.count = std::max(1, (seconds - probes.idleSeconds) / probes.intervalSeconds);
    // Half an interval short of the bound: the keep-alive timer checks the
    // time-out when a probe is due, and the probe due at the bound must find
    // it passed, not a hair away.
    probes.userTimeoutMs = static_cast<unsigned>(seconds) * 1000u - static_cast<unsigned>(probes.intervalSeconds) * 500u;
    return probes;
}

int applyDeadPeerTimeout(int socket, int seconds) {
    const DeadPeerProbes probes = deadPeerProbes(seconds);
    const int on = 1;
    // The chain stops at the first failure, so errno still belongs to that option; those set
    // before it stay set.
    const bool set =
        ::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on)) == 0 &&
        ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &probes.idleSeconds, sizeof(probes.idleSeconds)) == 0 &&
        ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &probes.intervalSeconds, sizeof(probes.intervalSeconds)) ==
            0 &&
        ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &probes.count, sizeof(probes.count)) == 0 &&
        ::setsockopt(socket, IPPROTO_TCP, TCP_USER_TIMEOUT, &probes.userTimeoutMs, sizeof(probes.userTimeoutMs)) == 0;
    return set ? 0 : errno;
}

}  // namespace tranzo
