#ifndef PLATFORM_NPIPE_NPIPE_H
#define PLATFORM_NPIPE_NPIPE_H

// Local message pipes named like "\\.\pipe\<name>".
// Linux adaptation: a pipe is an AF_UNIX SOCK_SEQPACKET socket in the
// abstract namespace under "kelo.pipe.<name>", so every write is one
// message. A server accepts without blocking, one client at a time; the
// client's account comes from SO_PEERCRED and the account database. Errors
// keep the Windows numbers the callers loop on: 2 no such pipe, 231 busy,
// 53 a pipe on another host.

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NPIPE_NOT_FOUND 2
#define NPIPE_BUSY 231
#define NPIPE_BAD_NETPATH 53

// The listening end of "\\.\pipe\<name>" given as name only: a descriptor,
// or -1 (errno set; EADDRINUSE when another process serves the name).
int npipeCreate_(const char* name);
// The next waiting client, or -1 with errno EAGAIN when nobody waits.
int npipeAccept_(int server);
// Connects to a pipe path ("\\.\pipe\<name>" or "\\<host>\pipe\<name>"):
// a descriptor, or -1 with *error 2, 231, 53 or another errno.
int npipeOpen_(const char* path, int* error);
// The account name of the connected peer into account (size bytes): 0, or
// -1 when it cannot be read.
int npipePeerAccount_(int connection, char* account, size_t size);

#ifdef __cplusplus
}
#endif

#endif
