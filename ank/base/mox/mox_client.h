#ifndef ANK_BASE_MOX_CLIENT_H
#define ANK_BASE_MOX_CLIENT_H

// The load-information client: one request and reply with a cluster's
// load-information daemons. Datagrams go to the daemon of this host
// (PRIMARY), to the master (MASTER) or to named hosts and master candidates
// (UNBOUND); a stream channel reaches the master or a named host. The
// client finds the master by asking the candidates, follows wrong-master
// replies and falls back to QRT_SERVER_HOSTS. Process-wide and unlocked:
// requests come from one thread at a time.

#include "ank/base/chan/channel.h"
#include "ank/base/msg/qrt_header.h"

#include <sys/socket.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { MOX_PRIMARY = 0, MOX_MASTER = 1, MOX_UNBOUND = 2, MOX_SLOTS = 3 };

// Request options.
enum {
    MOX_SEND_ONLY = 0x1,    // no reply is awaited
    MOX_LOCAL = 0x2,        // ask this host's daemon
    MOX_TCP = 0x4,          // over the master's stream channel
    MOX_KEEP_TCP = 0x8,     // keep that channel open after the reply
    MOX_NAMED_LOCAL = 0x10  // a named host through the PRIMARY slot
};

// One datagram destination: its address (the port included) and channel.
struct moxSlot {
    struct sockaddr_storage address;
    int chan;      // -1 when closed
    int resolved;  // 0 until an address was told for it
};

struct moxClientState {
    int initialised;
    int family;  // AF_INET or AF_INET6
    struct moxSlot slots[MOX_SLOTS];
    struct sockaddr_storage tcpAddress;  // the master's stream address
    int tcpResolved;
    int tcpChan;  // the kept stream channel, -1 when closed
    int tcpInProgress;
    int connTimeout;  // seconds
    int recvTimeout;
    int timeoutsRead;
    char lastMaster[256];  // the last master a wrong-master reply told
    int hostOrder;
    int useListedMaster;
    int noWait;
};
extern struct moxClientState moxClient_;

// Sets the client up (again): port, family, the three slots, channels
// closed. 0, or -1 with qserrno 26 when no load-information port is known.
int initMoxClient_(void);
// The stream port of the daemons in network order, or -1 with qserrno 26.
int getMoxPortN_(void);
// A datagram channel, connected to address when one is given; -1 on failure.
int openMoxUdpSocket_(const struct sockaddr* address);
// One datagram of at most 8192 bytes within the connect time-out. 0, or -1
// with qserrno 12 (time-out), 5 (refused) or 2.
int recvMoxReply_(int chan, char* buffer);
void setErrFromMoxReply_(int replyCode);

void setMoxHostOrder_(int on);
void setMoxUseListedMaster_(int on);
int getMoxUseListedMaster_(void);
void setMoxNoWait_(int on);
int getMoxNoWait_(void);

// The master moved to address (its port is not used): the MASTER slot
// (keeping its port) and the stream address (with the stream port) take
// it; the master's channels are closed when it differs from the one known.
int moxSetMaster_(const struct sockaddr* address);
// Closes the MASTER slot's and the stream channels.
void moxCloseMasterChans_(void);
// 1 when the descriptor is one of the client's channel sockets.
int moxIsClientSock_(int descriptor);
// 1 for a descriptor the library keeps for itself (the load-information
// client's channel sockets), else 0.
int isReservedSock_(int descriptor);

// One exchange: the header (opCode, the next refCode, version 19, the ISV
// flag) and the request's body; getRetryNum attempts a second apart. Reply
// code 1 decodes the body into reply with replyCoder; code 27 fetches the
// cluster's ISV mode and repeats the request once; any other code sets
// qserrno by the reply-code map. host null means the master. The reply
// header is copied to replyHeader when given. 0, or -1 with qserrno set.
int callMox_(int opCode, void* request, xdrMsgProc_t requestCoder, void* reply, xdrMsgProc_t replyCoder,
             const char* host, int options, struct QrtHeader* replyHeader);

// The transports of callMox_. message holds the encoded request of length
// bytes; header is the request's header on entry and the reply's on return.
// The datagram forms put the reply datagram into reply (8192 bytes) and
// return its length (0 with MOX_SEND_ONLY); the stream form gives the reply
// body in reply (the caller frees reply->data) and returns 0. -1 with
// qserrno set on failure.
int callMoxUdp_(const char* message, char* reply, int length, struct QrtHeader* header, const char* host, int options);
int callMoxTcp_(const char* message, ChanBuffer* reply, int length, struct QrtHeader* header, int options);
int callMoxServerHosts(const char* message, char* reply, int length, struct QrtHeader* header);
// One stream exchange with the daemon of host: the reply body's length
// (*reply allocated for the caller) or -1.
int cmdCallMOX_(const char* host, const char* message, int length, char** reply, struct QrtHeader* header);

// Exports QRT_ISV_MODE; 1, or 0 when the environment cannot take it.
int setISVMode(const char* mode);

#ifdef __cplusplus
}
#endif

#endif
