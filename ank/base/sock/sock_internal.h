#ifndef ANK_BASE_SOCK_INTERNAL_H
#define ANK_BASE_SOCK_INTERNAL_H

// Socket helpers shared inside the library: the privileged-port search, the
// connect that waits a limited time and the passive addresses of a port.

#include <sys/socket.h>

#ifdef __cplusplus
extern "C" {
#endif

// A privileged-port cursor: seeded on first use between 512 and 1023, then
// one port lower per bind attempt, wrapping from 511 to 1023.
struct privPortCursor {
    int port;
    int seeded;
};

// Binds sock (address: the wildcard address of its family) to the cursor's
// next free privileged port, trying at most 512 ports. 0 bound; -1 a bind
// error other than a busy or unavailable address (errno set); -2 every port
// tried was busy.
int bindPrivilegedPort_(int sock, struct sockaddr* address, socklen_t length, struct privPortCursor* cursor);

// Outcome of connectWithin_.
// CONNECT_FAILED: the connect call itself failed; CONNECT_FAILED_LATE: the
// attempt failed while it was waited for.
enum { CONNECT_DONE = 0, CONNECT_FAILED = 1, CONNECT_TIMEDOUT = 2, CONNECT_WAIT_FAILED = 3, CONNECT_FAILED_LATE = 4 };

// Connects within timeoutMs without a thread: a non-blocking connect, a poll
// for writability, the pending error read back; the socket is blocking again
// afterwards whatever the outcome. *error receives the library's socket
// error number (sockerr.h) for the two failures, errno for CONNECT_WAIT_FAILED.
int connectWithin_(int sock, const struct sockaddr* address, socklen_t length, int timeoutMs, int* error);

// The passive stream addresses of port in family (free them with
// crv_freeaddrinfo); null after logging the resolver's failure under me.
struct addrinfo* passiveAddresses_(const char* me, int family, int port);

#ifdef __cplusplus
}
#endif

#endif
