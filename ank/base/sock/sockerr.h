#ifndef ANK_BASE_SOCKERR_H
#define ANK_BASE_SOCKERR_H

// The library's own socket error numbers. The system this library came from
// reported socket errors with these values and callers compare against them;
// on Linux they are mapped from errno where the library reads a socket error.

#ifdef __cplusplus
extern "C" {
#endif

enum {
    QSOCK_WOULDBLOCK = 10035,     // EAGAIN / EWOULDBLOCK
    QSOCK_INPROGRESS = 10036,     // EINPROGRESS
    QSOCK_ADDRINUSE = 10048,      // EADDRINUSE
    QSOCK_ADDRNOTAVAIL = 10049,   // EADDRNOTAVAIL
    QSOCK_CONNRESET = 10054,      // reset, or closed by the peer
    QSOCK_TIMEDOUT = 10060,       // ETIMEDOUT, and the library's own time-outs
    QSOCK_CONNREFUSED = 10061,    // ECONNREFUSED
};

// The library's number for a system error; other values are returned as
// they are (EPIPE stays 32, the broken-pipe value the library reports).
int qsockError_(int systemError);

#ifdef __cplusplus
}
#endif

#endif
