#ifndef ANK_BASE_IOCP_INTERNAL_H
#define ANK_BASE_IOCP_INTERNAL_H

// Inside the completion-port channel layer: the per-socket and per-I/O
// contexts, the two queues between the caller's thread and the worker, and
// the worker's steps. Contexts and TLS connection objects of open
// connections belong to the worker; channel records and receive lists to
// the caller's thread.

#include "ank/base/iocp/iocp.h"
#include "ank/base/iocp/iocp_port.h"
#include "ank/base/rud/packet_header.h"
#include "ank/base/support/rud_log.h"

#include <pthread.h>
#include <stdint.h>

enum { IOCP_HEADER_SIZE = 28, IOCP_SSL_BUFFER = 1024, IOCP_ACCEPT_ADDRESSES = 288 };
// Largest body a peer may announce: the select-based channels' reply limit.
enum { IOCP_MAX_BODY = 268435456 };
// Accepts posted in a row that may fail before the listener reports an error.
enum { IOCP_ACCEPT_RETRIES = 10 };

typedef enum IO_OPERATION {
    ClientIoAccept = 0,
    ClientIoRead = 1,
    ClientIoWrite = 2,
    ClientIoIdle = 4,
    ClientIoFailed = 5
} IO_OPERATION;

typedef struct IoBuffer {
    uint32_t len;
    char* buf;
} IoBuffer;

typedef struct IoContext {
    CpOverlapped overlapped;  // first: the port hands it back
    char* message;            // header and body being received, or bytes being sent
    uint32_t nTotalBytes;
    IoBuffer wsabuf;  // plain reads and writes
    IoBuffer sslBuf;  // TLS raw receive buffer
    uint32_t nCompleteBytes;
    IO_OPERATION IOOperation;
    int acceptSocket;
    int acceptFailures;  // accepts failed in a row
    char header[IOCP_HEADER_SIZE];
} IoContext;

typedef struct PER_SOCKET_CONTEXT {
    struct PER_SOCKET_CONTEXT* forw;  // in the list of live contexts
    struct PER_SOCKET_CONTEXT* back;
    int socket;  // -1 once closed
    IoContext* readCtx;   // a listener's accept context is its read context
    IoContext* writeCtx;
    DList* output;  // QueueElem, oldest first
    struct sockaddr_storage remote;
    IocpChannel* channel;
    int closing;
} PER_SOCKET_CONTEXT;

enum { MSG_ACCEPT = 0, MSG_IN = 1, MSG_FREED = 3, MSG_ERR = 5 };
enum { REQ_START_ACCEPTED = 0, REQ_SEND = 2, REQ_CLOSE = 3, REQ_START_OPENED = 6, REQ_NODELAY = 7 };

// An element of either queue, and of a context's output list.
typedef struct QueueElem {
    struct QueueElem* forw;
    struct QueueElem* back;
    int kind;
    char* data;
    int32_t len;
    IocpChannel* channel;
    PER_SOCKET_CONTEXT* context;
} QueueElem;

// Process-wide state.
extern DList* g_iocpDormant;  // "inactive"
extern DList* g_iocpActive;   // "active"
extern int g_iocpListenFamily;

// Queues.
int queuesInit_(void);
void inQueuePut_(QueueElem* element);
void outQueuePut_(QueueElem* element);
QueueElem* inQueueGet_(void);
QueueElem* outQueueGet_(void);
// Waits at most timeoutMs (negative: no limit) for the inQueue's event,
// which resets when a wait returns it.
void inQueueWait_(int timeoutMs);
QueueElem* queueElemNew_(int kind, const char* caller);
// An element for the inQueue (or freed, when none can be made).
int inQueueSend_(int kind, IocpChannel* channel, PER_SOCKET_CONTEXT* context, char* data, int32_t length);
int outQueueSend_(int kind, PER_SOCKET_CONTEXT* context, char* data, int32_t length);
// Frees a queue element and its data (a release function for dlistDestroy_).
void freeQueueElem_(void* element);

// Sockets and contexts.
int CreateSocket(int family);
int sockNoDelay(int sock);
PER_SOCKET_CONTEXT* UpdateCompletionPort(int sock, int listIt);
PER_SOCKET_CONTEXT* createIocpSocket_(IocpChannel* channel, int family);
// Closes a context's socket through the port (pending I/O fails) and marks it.
void closeContextSocket_(PER_SOCKET_CONTEXT* context);
// A context that never started I/O (a listener's failure path): unlisted
// and freed at once.
void releaseContext_(PER_SOCKET_CONTEXT* context);
void liveContextsAdd_(PER_SOCKET_CONTEXT* context);
void liveContextsRemove_(PER_SOCKET_CONTEXT* context);

// Channel records.
IocpChannel* takeDormant_(void);
void returnDormant_(IocpChannel* channel);
// A taken channel in use on context: open, no events yet, of kind, with TLS
// when sslMode is 1.
void openOnContext_(IocpChannel* channel, PER_SOCKET_CONTEXT* context, int kind, int sslMode);

// Worker.
void* WorkerThread(void* argument);
int PostAccept(PER_SOCKET_CONTEXT* context);
int PostRead(PER_SOCKET_CONTEXT* context);
int PostWrite(PER_SOCKET_CONTEXT* context);
int inQueueMsgIn(PER_SOCKET_CONTEXT* context, IoContext* ioContext);
int SendNextMsg(PER_SOCKET_CONTEXT* context, IoContext* ioContext);
void inQueueMsgErr(PER_SOCKET_CONTEXT* context);
int inQueueMsgAccept(PER_SOCKET_CONTEXT* listenContext, IoContext* ioContext);
void checkAndFreeContext(PER_SOCKET_CONTEXT* context);

// TLS on the connections.
int SSLPostRead(PER_SOCKET_CONTEXT* context);
int SSLPostWrite(PER_SOCKET_CONTEXT* context, IoContext* ioContext);
int inQueueSSLMsgIn(PER_SOCKET_CONTEXT* context, IoContext* ioContext, uint32_t bytes);
int sslEncryptPending_(PER_SOCKET_CONTEXT* context);
// A server connection object joined to two new memory buffers; null.
SSL* sslNewConnection_(SSL_CTX* context);

// Debug lines: only when every class bit named is set.
#define IOCP_DEBUG(classes, level, ...)                                      \
    do {                                                                     \
        if ((rud_logclass & (classes)) == (classes)) rud_logMessage(level, __VA_ARGS__); \
    } while (0)

#endif
