#ifndef ANK_BASE_IOCP_PORT_H
#define ANK_BASE_IOCP_PORT_H

// The completion port of the channel layer on Linux: a small engine of our
// own (one epoll instance and an eventfd) in place of the Windows facility.
// Sockets are associated with a key; reads, writes and accepts are posted
// with a record that starts with CpOverlapped; the one thread that waits on
// the port receives, for every posted operation, one completion record
// (key, operation, bytes, success). A read completes with what one recv
// gives when the socket is readable (0 for an orderly close); a write only
// when every byte has been sent; an accept with a non-blocking,
// close-on-exec socket and the remote address. Closing a socket through
// the port completes its pending operations as failed (ECANCELED), as
// closing a socket aborts its overlapped I/O. Posting may happen from any
// thread; waiting from one.

#include <stdint.h>
#include <sys/socket.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { CP_OP_READ = 1, CP_OP_WRITE = 2, CP_OP_ACCEPT = 3 };

// The engine's part of a posted record (where Windows has its OVERLAPPED);
// zeroed by the poster before each post.
typedef struct CpOverlapped {
    int kind;
    char* buffer;
    uint32_t length;
    uint32_t done;  // bytes of a write already sent
    int accepted;   // an accept's new socket
    struct sockaddr_storage remote;
} CpOverlapped;

typedef struct CpCompletion {
    void* key;
    CpOverlapped* overlapped;
    uint32_t bytes;
    int success;
    int error;  // errno of a failed operation
} CpCompletion;

// Creates the process's port: 0, or -1 with errno.
int cpCreate_(void);
// Makes the socket's operations complete on the port with key: 0 or -1.
int cpAssociate_(int sock, void* key);
// Posts; 0, or -1 with errno (the socket is not associated).
int cpPostRecv_(int sock, CpOverlapped* overlapped, char* buffer, uint32_t length);
int cpPostSend_(int sock, CpOverlapped* overlapped, const char* data, uint32_t length);
int cpPostAccept_(int listenSock, CpOverlapped* overlapped);
// Closes the socket; its pending operations complete as failed.
int cpCloseSocket_(int sock);
// One completion within timeoutMs: 1 with *out filled, 0 on time-out.
int cpWait_(CpCompletion* out, int timeoutMs);
// Ends the current or next wait early.
void cpWake_(void);

#ifdef __cplusplus
}
#endif

#endif
