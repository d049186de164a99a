#ifndef MESSAGING_DEADPEERTIMEOUT_H
#define MESSAGING_DEADPEERTIMEOUT_H

// How soon an internal link notices a peer that is gone without a word (its
// host or the network between dropped off, so no reset arrives): keep-alive
// probes while the link is idle and a send time-out while data waits for
// its acknowledgement, both from one bound in seconds. The client-facing
// links keep the driver's own keep-alive rule.
namespace tranzo {

extern const char* const INTERNAL_LINK_TIMEOUT_SETTING;  // "KELO_INTERNAL_LINK_TIMEOUT"
constexpr int DEFAULT_INTERNAL_LINK_TIMEOUT = 15;
constexpr int SHORTEST_INTERNAL_LINK_TIMEOUT = 2;
constexpr int LONGEST_INTERNAL_LINK_TIMEOUT = 32767;

// The socket options that hold a link to the bound.
struct DeadPeerProbes {
    int idleSeconds;      // TCP_KEEPIDLE
    int intervalSeconds;  // TCP_KEEPINTVL
    int count;            // TCP_KEEPCNT
    unsigned userTimeoutMs;  // TCP_USER_TIMEOUT
};

// The bound of the setting's text: whole seconds from 2 to 32767; anything
// else (unset, 0, a non-number) keeps the default of 15.
int internalLinkTimeout(const char* setting);
// The bound from the environment.
int internalLinkTimeout();

// Probes that end a silent link within the bound: the first probe after a
// third of it, the last check of the send time-out at the bound.
DeadPeerProbes deadPeerProbes(int seconds);

// Sets keep-alive and the probes of the bound on a connected TCP socket: 0,
// or the errno of the option that failed.
int applyDeadPeerTimeout(int socket, int seconds);

}  // namespace tranzo

#endif
