#ifndef ANK_BASE_CHANNEL_H
#define ANK_BASE_CHANNEL_H

// Channels: small numbers that name sockets in a process-wide table with
// their role and connection state. A channel is in blocking mode (the
// caller reads and writes it, or exchanges one request and reply with
// chanRpc_) or in buffered mode, where it owns a send queue and a receive
// queue of whole messages and chanSelect_ moves the bytes. Messages are
// framed by the request header of qrt_header.h. Calls named ...Ext_ take
// IPv4 or IPv6 addresses, the others IPv4 only.
//
// Failures give a negative result with qserrno or chanError set as stated.
// The table, the error numbers and the port cursors are process-wide and
// unlocked: one thread at a time.

#include "ntselect.h"
#include "qrt_header.h"

#include <netinet/in.h>
#include <stdint.h>
#include <sys/socket.h>
#include <sys/time.h>

#ifdef __cplusplus
extern "C" {
#endif

enum chanType { CH_DGRAM = 0, CH_STREAM = 1, CH_LISTEN = 3 };
enum chanState { CH_FREE = 0, CH_CREATED = 1, CH_CONNECTING = 2, CH_CONNECTED = 3, CH_SERVER = 4, CH_DISABLED = 5 };
// chanSetIoMode_: buffered (non-blocking, with queues); any other value is
// blocking.
enum { CHAN_MODE_BLOCK = 1, CHAN_MODE_NONBLOCK = 2 };

// A message buffer, also the head of a circular queue (links to itself when
// alone or empty).
typedef struct ChanBuffer {
    struct ChanBuffer* forw;
    struct ChanBuffer* back;
    char* data;
    int32_t pos;   // bytes already sent, or already received
    int32_t len;   // bytes in data
    int32_t keep;  // non-zero while a user still holds it
} ChanBuffer;

// One slot of the table.
struct chanData {
    int handle;  // the socket, -1 when free
    int type;
    int state;
    int prestate;  // restored by chanEnable_
    ChanBuffer* send;  // both queues absent in blocking mode
    ChanBuffer* recv;
};

// chanOpen's address: IPv4 bytes, port in network order, bit 0 of flags
// asks for a privileged local port.
struct chanAddr {
    struct in_addr addr;
    uint16_t port;
    int32_t flags;
};

// The second error number, of the open and queue calls.
extern int chanError;
enum {
    CHANE_NOSOCKET = 2,   // no socket, or its connect is in progress
    CHANE_OPEN = 3,       // open failed
    CHANE_NOADDR = 4,     // no address given
    CHANE_NOSLOT = 5,     // no free channel
    CHANE_NOMEM = 6,      // out of memory while merging
    CHANE_RANGE = 8,      // channel number out of range
    CHANE_CLOSE = 9,      // close of a channel without a socket
    CHANE_EMPTY = 10,     // receive queue empty
};

// ---- table and slots -------------------------------------------------------
// The capacity is the open-file limit of 2048 (the value the system's
// environment library reported; the host's own limit does not matter).
int chanInit_(void);
int chanResize_(void);
// The first free slot below the used count, else the next; -1 when full.
int chanAllocSlot_(void);
int chanCapacity_(void);
// The socket; -1 with qserrno 82 when out of range.
int chanHandle_(int chfd);

// ---- creating channels ------------------------------------------------------
// Ports in host order. Flags bit 0x40: SO_REUSEADDR before binding (the
// Ext_ form: exclusive use, which Linux binds by default). -1 (qserrno 81
// or 7), -2 bind failed, -3 listen failed.
int chanServSocket_(int type, int port, int backlog, int flags);
int chanServSocketExt_(int type, int port, int backlog, int flags);
// A client socket (family 2 or, for the Ext_ form, 23), bound to the
// wildcard address: port 0, or a privileged port when flags bit 0 asks and
// privileged ports may be used.
int chanClientSock(int family, int type, int flags);
int chanClientSockExt_(int family, int type, int protocol, int flags);
// A connected stream socket as a channel; flags 0x10 non-blocking first,
// 0x4 blocking mode (no queues), else buffered.
int chanAdoptSocket_(int sock, int flags);
// A buffered channel for the next connection of a listening channel.
int chanAccept_(int chfd, struct sockaddr_in* from);
int chanAcceptExt_(int chfd, struct sockaddr_storage* from);
// A buffered client channel, connected or still connecting (chanSelect_
// completes it). -1 with chanError 3, 4 or 5 (qserrno 23 for the queues).
int chanOpen(const struct chanAddr* address);
int chanOpenExt_(const struct sockaddr* address, uint16_t port, int flags);

// ---- connecting, datagrams --------------------------------------------------
// Only on a CH_CREATED channel. Time-out 0 blocks; otherwise a connect that
// takes longer is abandoned: -1, qserrno 12. Refused: qserrno 70.
int chanConnect_(int chfd, const struct sockaddr_in* address, int timeoutMs);
int chanConnectExt_(int chfd, const struct sockaddr* address, int timeoutMs);
int chanSendDgram_(int chfd, const char* data, int length, const struct sockaddr_in* to);
int chanSendDgramExt_(int chfd, const char* data, int length, const struct sockaddr* to);
// Negative time-out: receive at once; 0: wait without limit. 0 on success.
int chanRcvDgram_(int chfd, char* buffer, int size, struct sockaddr_in* from, int timeoutMs);
int chanRcvDgramExt_(int chfd, char* buffer, int size, struct sockaddr_storage* from, int timeoutMs);

// ---- modes and control -------------------------------------------------------
int chanSetIoMode_(int chfd, int mode);
void chanDisable_(int chfd);
void chanEnable_(int chfd);
// Frees the slot and everything queued. -1 with qserrno 83 (range) or
// chanError 9 (no socket).
int chanClose_(int chfd);
void chanCloseAll_(void);
void chanCloseAllExcept_(int chfd);

// ---- buffers -------------------------------------------------------------------
ChanBuffer* chanBufNew_(void);
// A buffer with size zero bytes of data; -1 when memory runs out.
int chanBufAlloc_(ChanBuffer** buffer, int size);
int chanBufFree_(ChanBuffer* buffer);  // not while kept
int chanBufRelease_(ChanBuffer* buffer);

// ---- blocking transfers --------------------------------------------------------
int chanReadAll_(int chfd, char* buffer, int n);
int chanWriteAll_(int chfd, const char* data, int n);
// Non-blocking, at most timeoutSecs before each chunk.
int chanReadNonBlock_(int chfd, char* buffer, int n, int timeoutSecs);
// One request (its data, then, when its forw link is set, that buffer's
// length as a big-endian word and its bytes) and one reply: the reply's
// data (owned by the caller, null for an empty body) and header. A reply
// longer than 256 MiB is refused before allocation (qserrno 84).
int chanRpc_(int chfd, ChanBuffer* request, ChanBuffer* reply, struct QrtHeader* replyHeader, int timeoutMs);

// ---- buffered channels ---------------------------------------------------------
int chanEnqueue_(int chfd, ChanBuffer* buffer);
int chanEnqueueMerge_(int chfd, ChanBuffer* buffer);
// The first whole message received (header and body); the caller owns it.
int chanDequeue_(int chfd, ChanBuffer** buffer);
int chanFlush_(int chfd);

// Read, write and exception sets, of sockets or of channel numbers.
typedef struct chanSelectSets {
    qsFdSet rset;
    qsFdSet wset;
    qsFdSet eset;
} chanSelectSets;

// Waits on the caller's sockets (sockets->rset) and on every channel at
// once, moves bytes between buffered channels and their queues and
// completes pending connects. Channels go into channels' sets: read (a whole
// message is queued, or an unbuffered channel is readable), write (a
// buffered channel always), exception (failed: the caller closes it). The
// count of ready entries, 0 on time-out, -1 on failure.
int chanSelect_(chanSelectSets* sockets, chanSelectSets* channels, const struct timeval* timeout);

#ifdef __cplusplus
}
#endif

#endif
