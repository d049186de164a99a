#ifndef ANK_BASE_SOCKETS_H
#define ANK_BASE_SOCKETS_H

// TCP sockets of the base library: creation (privileged-port search, port
// ranges, passive listeners, the server-socket record), blocking switches,
// connect with a time-out, and transfers of exact byte counts over sockets
// and other descriptors (pipes, files) with retry and time-out rules.
// Failures give -1 (or none) and set qserrno; where stated errno carries the
// library's socket error numbers (sockerr.h). Every socket is close-on-exec.
// Families are AF_INET and AF_INET6 (the system's 23). Process-wide state is
// unlocked.

#include <stdint.h>
#include <sys/socket.h>
#include <sys/time.h>

#ifdef __cplusplus
extern "C" {
#endif

// A listening socket with its port and address (owned, 128 bytes).
struct svrsock {
    int sock;
    uint16_t port;  // host order
    struct sockaddr* addr;
    int backlog;
    void* userData;  // the creator's, not interpreted
};

// ---- creation --------------------------------------------------------------
// A stream or datagram socket; the family is AF_INET unless IPv6 support is
// on. -1 with errno set by the system.
int Socket_(int family, int type, int protocol);
// A socket bound to the next free privileged port (port 0 when privileged
// ports are not used); -1 with qserrno 3 (bad family) or 7.
int CreateSock_(int family, int type);
int CreateSockEauth_(int family, int type);
// A listener on the first port of low..high that can be bound (port 0 when
// high < low or both are 0); -1, or -3 when listening failed.
int createSock2PortRange(int family, uint16_t low, uint16_t high);
// Listen flag clear: a stream socket. Set: a listener on the port (backlog
// 10). -1 with qserrno 3 or 7, -3 when listening failed.
int TcpCreate_(int family, int listen, int port);
// Flags word: bit 0 changes nothing here; bit 1 searches a privileged port
// even with external authentication configured. The previous word.
int setSockFlags_(int flags);
int sockBind_(int sock, const struct sockaddr* address, socklen_t length);
// 0, or -1 with errno the library's number (10036 in progress, 10061, ...).
int sockConnect_(int sock, const struct sockaddr* address, socklen_t length);
int setNonBlocking_(int sock);
int setBlocking_(int sock);
int acceptSync_(int sock, struct sockaddr* address, socklen_t* length);

// Backlog 0 or less becomes 1024; port 0 takes the port the system chose.
struct svrsock* svrsockCreate_(int port, int backlog, const struct sockaddr* address, void* userData);
int svrsockAccept_(struct svrsock* record);
// "<local host name>:<port>", owned by the caller; none with qserrno 3 or 23.
char* svrsockToString_(const struct svrsock* record);
void svrsockDestroy_(struct svrsock* record);

// A non-blocking socket connected to host:port within the time-out (none:
// no limit); -1 with qserrno 46, 7, 86, 70, 71 or 12.
int connectTimeout_(const char* host, int port, const struct timeval* timeout);

// Fills the process's pool with privileged stream sockets (15 unless
// 1..256 are asked); the number held, -1 when not even one was made.
int opensocks_(int wanted);

// ---- exact transfers -----------------------------------------------------
// Each gives the length on success, -1 on failure.
int nb_write_fix(int fd, const char* data, int length);
int nb_write_timeout(int fd, const char* data, int length, int timeoutMs);
int nb_read_fix(int fd, char* buffer, int length);
int nb_read_timeout(int fd, char* buffer, int length, int timeoutMs);
int b_write_fix(int fd, const char* data, int length);
int b_read_fix(int sock, char* buffer, int length);
int b_send_fix(int sock, const char* data, int length);
int nb_recv_fix(int sock, char* buffer, int length);
int nb_send_fix(int sock, const char* data, int length);
int timedRead_(int sock, char* buffer, int length, int seconds);
// One read of a descriptor that is not a socket: the bytes read (0 when none
// are ready), -1 with errno 10054 when the read failed or met the end.
int readHandle_(int fd, char* buffer, int length);

// The wait's count of ready descriptors, 0 on time-out, -1 on failure.
int waitReadable_(int sock, const struct timeval* timeout);
// 0 when readable; -1 with qserrno 12 (time-out) or 71. 0 seconds: no limit.
int waitReadableSecs_(int sock, int seconds);
// QRT_IO_TIMEOUT seconds in milliseconds, else 20000; read once.
int getIoTimeout_(void);

#ifdef __cplusplus
}
#endif

#endif
