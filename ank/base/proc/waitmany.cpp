// Waiting for the first of many handles, and the address look-up by port.
// Linux adaptation: a handle is a descriptor that turns readable when
// signalled, so any number of them is one poll; no worker threads.
#include "waitmany.h"

#include "ns_internal.h"

#include <netdb.h>
#include <poll.h>
#include <time.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Waits on a set of descriptors with a single poll call, repeated after interruptions, and
// resolves a host with an optional numeric port. The wait measures its time limit on the monotonic
// clock, so changes to the wall clock do not stretch or shorten it.
long long nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

extern "C" int WaitForMultipleObjects_(uint32_t count, const int* handles, uint32_t timeoutMs) {
    if (count == 0 || !handles) {
        errno = EINVAL;
        return WAIT_FAILED;
    }
    std::vector<pollfd> polls(count);
    for (uint32_t i = 0; i < count; ++i) polls[i] = pollfd{handles[i], POLLIN, 0};
    const bool forever = timeoutMs == WAIT_INFINITE;
    const long long deadline = forever ? 0 : nowMs() + timeoutMs;
    for (;;) {
        int wait = -1;
        if (!forever) {
            // Recomputed on each pass, so signals do not extend the wait: with 5000 ms allowed and
            // an interruption after 1200, the next poll gets 3800. A timeout of 0 still polls
            // once.
            long long left = deadline - nowMs();
            wait = left <= 0 ? 0 : (left > INT_MAX ? INT_MAX : static_cast<int>(left));
        }
        int ready = poll(polls.data(), polls.size(), wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return WAIT_FAILED;
        if (ready == 0) return WAIT_TIMEOUT;
        // The scan stops at the first entry with an event, so a ready handle hides an invalid one
        // behind it. Nothing is read from the descriptor, which stays readable until its user
        // resets it.
        for (uint32_t i = 0; i < count; ++i) {
            if (polls[i].revents & POLLNVAL) {
                errno = EBADF;
                return WAIT_FAILED;
            }
            if (polls[i].revents & (POLLIN | POLLHUP | POLLERR)) return static_cast<int>(i);
        }
    }
}

extern "C" int getAddrInfoPort_(const char* host, int port, int family, int sockType, int protocol,
                                struct addrinfo** list) {
    char service[16];
    if (port >= 0) std::snprintf(service, sizeof service, "%d", port);
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = sockType;
    hints.ai_protocol = protocol;
    // The service is already a number, so this flag keeps getaddrinfo from looking it up as a
    // service name.
    if (port >= 0) hints.ai_flags |= AI_NUMERICSERV;
    int rc = getaddrinfo(host, port >= 0 ? service : nullptr, &hints, list);
    if (rc != 0) return rc;
    nsSortList_(list);
    return 0;
}
