#ifndef ANK_BASE_IOCP_H
#define ANK_BASE_IOCP_H

// The completion-port channel layer: one worker thread serves every
// connection of the process. Listeners accept by themselves, client
// channels are opened with a timed connect, every connection reads whole
// messages framed by the 28-byte PacketHeader (rud/packet_header.h) and writes the
// messages queued on it, optionally through server-side TLS kept in memory
// buffers. The caller's thread drives the layer with _chanPoll_, which hands
// over the active channels; each channel's events say what is pending. The
// worker never calls back: the two threads meet only in two locked queues.
//
// Channel records come from a fixed pool made by _chanInit_; the lowest
// numbers are taken first and a freed record is taken next. Logging goes
// through rud_logMessage under its classes RUD_LC_COMM and RUD_LC_TRACE.

#include "ank/base/containers/dlist.h"

#include <openssl/ssl.h>
#include <stdint.h>
#include <sys/socket.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { IOCP_MAX_CHANNELS = 15360, IOCP_PEER_TEXT = 64 };

enum { CHAN_DORMANT = 0, CHAN_OPEN = 1 };
enum { IOCP_CHAN_LISTENER = 0, IOCP_CHAN_CONNECTION = 1 };
enum { CHAN_EV_READY = 1, CHAN_EV_ERROR = 8, CHAN_EV_CLOSING = 4096 };
// TLS flags: the handshake is pending; a write waits for incoming data.
enum { SSL_FLAG_HANDSHAKE = 0x1, SSL_FLAG_WRITE_WAITS = 0x10 };

struct PER_SOCKET_CONTEXT;

// An element of a receive list: a received message (the encoded header and
// the body), or for a listener an accepted connection's context in data.
typedef struct MsgElem {
    struct MsgElem* forw;
    struct MsgElem* back;
    void* data;
    int32_t len;
} MsgElem;

typedef struct IocpChannel {
    struct IocpChannel* forw;  // in the dormant or the active list
    struct IocpChannel* back;
    int32_t chanNo;  // index in the pool, fixed
    int32_t state;   // CHAN_DORMANT, CHAN_OPEN
    int32_t kind;    // IOCP_CHAN_LISTENER, IOCP_CHAN_CONNECTION
    DList* recv;     // MsgElem, oldest first
    struct sockaddr_storage peer;
    char peerText[IOCP_PEER_TEXT];  // "%d@%s": port, then address
    int32_t events;
    int32_t sslMode;   // 1: TLS
    int32_t sslFlags;  // SSL_FLAG_...
    void* ssl;         // a listener's SSL_CTX, a connection's SSL
    char* tsParams;    // a TLS listener's parameter text
    struct PER_SOCKET_CONTEXT* context;
} IocpChannel;

// Copied and not read.
typedef struct IocpOptions {
    int32_t reserved[8];
} IocpOptions;

// Creates the queues, the pool, the port and the worker. 0 or -1. A second
// call does nothing (0).
int _chanInit_(const IocpOptions* options);

// A listener on the first port of firstPort..lastPort that binds (lastPort 0:
// firstPort alone), on the IPv6 wildcard when IPv6 is usable; the channel
// number or -1.
int _chanServerSocket2(int firstPort, int lastPort, IocpChannel** channel);
int _chanServerSocket_(int firstPort, int lastPort);
// A TLS listener on one port, its context made from the parameter text
// (tls_params.h, server side). The channel number, or -1 (rud_errno 85 for
// parameters that do not give a context, 2 for memory).
int _chanSSLServerSocket_(int port, const char* parameters);
// The next accepted connection of a listener as a new channel, or null
// (none waiting; no channel left: errno EMFILE and the connection is closed).
IocpChannel* _chanAccept_(IocpChannel* listener);
// A connected client channel (timeoutMs as chanConnectSocket_), or null.
IocpChannel* _chanOpen_(const struct sockaddr* address, int timeoutMs);
// Takes in what the worker produced, waiting at most timeoutMs (negative:
// without limit) when nothing is pending. The count of pending work (0:
// nothing), *active the active list to walk; -1 when memory runs out.
int _chanPoll_(void* ignored1, void* ignored2, DList** active, int timeoutMs);
// The oldest element of the receive list (removed; null when empty). The
// channel's events return to 0 when the list becomes empty.
MsgElem* chanDequeue(IocpChannel* channel);
// The oldest element, left in place: 0, or -1 when empty.
int chanPeek(IocpChannel* channel, MsgElem** element);
void msgElemFree_(MsgElem* element);
// Queues data (malloc'ed; the layer frees it once sent or when the
// connection ends) for sending. 0, or -1 for null data or no memory.
int chanEnqueBuf(IocpChannel* channel, char* data, int length);
// Queues a header alone: version 5, operation code, body length 0, status.
int chanEnqueHeader(IocpChannel* channel, int opCode, int status);
// Starts the close; the record returns to the pool when the worker has let
// go of the connection (MSG_FREED, seen by _chanPoll_). Output not yet sent
// is lost. 0, or -1 when already closing or no memory.
int _chanClose_(IocpChannel* channel);
int _chanNoDelay_(IocpChannel* channel);
int _chanIsSSL_(IocpChannel* channel);
// Blocking write of n bytes on the channel's connection: n or -1.
int _chanWrite_(IocpChannel* channel, const char* data, int n);

// "%d@%s" of an address (port, numeric address or "<unknown>"), at most 64
// characters with the terminator.
void formatPeer_(const struct sockaddr* address, char* text);

// The memory buffers of a connection's TLS object: the bytes written or
// read, or -1 when the object has none; the encrypted bytes waiting.
int addDataToSSL(SSL* ssl, const char* data, int length);
int getDataFromSSL(SSL* ssl, char* buffer, int length);
int pendingSSLData(SSL* ssl);

#ifdef __cplusplus
}
#endif

#endif
