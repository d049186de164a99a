#ifndef ANK_BASE_WAITMANY_H
#define ANK_BASE_WAITMANY_H

// Waiting for the first of many handles. A wait handle here is a descriptor
// that becomes readable when signalled: an eventfd for an event, a pidfd for
// a process.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WAIT_TIMEOUT 258
#define WAIT_FAILED (-1)
#define WAIT_INFINITE 0xFFFFFFFFu

// The index of the first ready handle in array order, WAIT_TIMEOUT, or
// WAIT_FAILED with errno set. Any count; one poll, no threads.
int WaitForMultipleObjects_(uint32_t count, const int* handles, uint32_t timeoutMs);

// Looks host up with the three hints, port as decimal text (none when
// negative); the list is ordered as the name service orders its answers
// (its preferred-address masks, then its family preference). 0 or the
// look-up's error (getaddrinfo's). The caller frees it with freeaddrinfo.
struct addrinfo;
int getAddrInfoPort_(const char* host, int port, int family, int sockType, int protocol, struct addrinfo** list);

#ifdef __cplusplus
}
#endif

#endif
