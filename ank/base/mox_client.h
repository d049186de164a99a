#ifndef ANK_BASE_MOX_CLIENT_H
#define ANK_BASE_MOX_CLIENT_H

// The load-information client in its least form: one request and reply with
// the cluster's load-information daemon. Requests go by datagram to the
// daemon on this host (the loopback address) at the port of QRT_MOX_PORT
// (ANK_MOX_PORT in orchestration mode), or, with options bit 2 (value 4),
// over a stream channel to the master: its stream address once getname_
// has set it, else this host at the same port. The full client (server-host
// list, retry settings, master discovery, wrong-master replies) replaces
// the insides of these calls. IPv4 only. Process-wide and unlocked.

#include "qrt_header.h"

#include <netinet/in.h>

#ifdef __cplusplus
extern "C" {
#endif

// The master state that getname_ writes.
struct moxClientState {
    struct sockaddr_in masterDgram;   // the master's datagram address
    struct sockaddr_in masterStream;  // the master's stream address
    int masterKnown;
    int masterChans[2];  // cached datagram and stream channels, -1 unused
    int localChan;       // datagram channel to this host's daemon, -1 unused
    int localPort;       // the port localChan is connected to
    int rediscoveryMode;
    int rediscoveryFlag;
};
extern struct moxClientState moxClient_;

// The configured load-information port (host order); -1 with qserrno 26 when
// it is not set or not a port.
int moxPort_(void);
// Closes the two cached master channels and marks them unused.
void moxCloseMasterChans_(void);
// 1 when the descriptor is one of the client's channel sockets.
int moxIsClientSock_(int descriptor);

// One exchange: the header (opCode, the next refCode, version 19) and the
// request's body, encoded into a 128 KB buffer; getRetryNum attempts a second
// apart while nothing answers (then qserrno 5). Reply code 1 decodes the
// body into reply with replyCoder; code 27 fetches the daemon's ISV mode and
// repeats the request once; any other code sets qserrno by the reply-code map (setErrFromMoxReply_). host is not
// used by the least form. The reply header is copied to replyHeader when
// given. 0, or -1 with qserrno set.
int callMox_(int opCode, void* request, xdrMsgProc_t requestCoder, void* reply, xdrMsgProc_t replyCoder,
             const char* host, int options, struct QrtHeader* replyHeader);

// Exports QRT_ISV_MODE; 1, or 0 when the environment cannot take it.
int setISVMode(const char* mode);

#ifdef __cplusplus
}
#endif

#endif
