#ifndef ANK_INSTALL_HUX_RUD_HANDLE_H
#define ANK_INSTALL_HUX_RUD_HANDLE_H

// Inside the orchestration client (C++ only): the handle, the library's
// process-wide locks and the helpers the operations share.

#include "ank/install/hux/rud/rud_api.h"
#include "ank/base/containers/ulist.h"

#include <openssl/ssl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>

#include <functional>

struct RudBackup;

struct RudHandle {
    int sock = -1;
    sockaddr_storage peer{};
    RudConnSettings* settings = nullptr;
    rud_openentry_t* openEntry = nullptr;
    rud_clientreg_t* registration = nullptr;
    ListNode* events = nullptr;  // rud_message_t*, oldest first
    int queueSignal = -1;        // eventfd: readable while events wait
    pthread_mutex_t lock;
    bool lockReady = false;
    pthread_t thread{};
    bool hasThread = false;
    volatile int closing = 0;
    void* secContext = nullptr;
    RudBackup* backup = nullptr;
    volatile int recovering = 0;
    time_t lastTraffic = 0;
    int replyOutstanding = 0;
    int channelKind = 0;  // 0 TCP, 1 TLS
    SSL_CTX* sslContext = nullptr;
    SSL* ssl = nullptr;
    char* tsParams = nullptr;
    // Set when an exchange failed after its request went out or its reply
    // began to arrive: the stream is out of step, the socket is shut down
    // and every later exchange fails with 26 until recovery reconnects.
    bool broken = false;
};

// The handle lock (recursive).
struct HandleLock {
    explicit HandleLock(RudHandle* h) : handle(h) { pthread_mutex_lock(&handle->lock); }
    ~HandleLock() { pthread_mutex_unlock(&handle->lock); }
    HandleLock(const HandleLock&) = delete;
    HandleLock& operator=(const HandleLock&) = delete;
    RudHandle* handle;
};

// Process-wide locks, each made once. The resolver lock serialises every
// name resolution of the library; none of the cache, resolver and handle
// locks is taken while another is held.
pthread_mutex_t* rudCacheLock_();
pthread_mutex_t* rudResolverLock_();
pthread_mutex_t* rudSecLock_();
// The library lock of the base list pool.
pthread_mutex_t* rudLibLock_();

// The first address of a name, resolved under the resolver lock; false
// when it does not resolve.
bool rudResolve_(const char* name, sockaddr_storage* address);
// Sets TCP_NODELAY, logging a failure.
void rudSetNoDelay_(int sock);
// Closes the TLS connection and the socket of a handle (lock held).
void rudCloseChannel_(RudHandle* handle);
// Shuts the socket down after a failed exchange and marks the handle.
void rudBreakChannel_(RudHandle* handle);
// Writes all bytes on the handle's channel; the count written or -1.
int rudWriteAll_(RudHandle* handle, const char* data, int length);
int rudReadAll_(RudHandle* handle, char* data, int length);

// Largest body a peer may announce (the platform's frame limit).
int64_t rudMaxBody_();

// Events: queue one (handle lock held) and signal the event thread.
int rudQueueEvent_(RudHandle* handle, int type, void* record);
rud_message_t* rudPopEvent_(RudHandle* handle);
void rudDrainSignal_(RudHandle* handle);

// Builds a request: header with opcode, the body written by encode from
// offset 28. *buffer to free; the length, or -1 with 2 or 3.
int rudBuildRequest_(int opCode, int estimate, const std::function<bool(XDR*, PacketHeader*)>& encode,
                     char** buffer);
// A header-only request.
int rudBuildEmptyRequest_(int opCode, char** buffer);

// One exchange through rud_callDaemon_: 0 with the reply header and body
// (the caller frees *body), or -1. A failure of the call itself becomes 25
// when notResponding25; a non-zero status becomes rud_errno.
int rudExchange_(RudHandle* handle, const char* request, int length, int expected, PacketHeader* header, char** body,
                 int* bodyLength, bool notResponding25);
// Decodes a reply body with the given function over an XDR stream.
bool rudDecodeBody_(char* body, int length, PacketHeader* header, const std::function<bool(XDR*)>& decode);

// Recovery's exchange straight on the channel (not through
// rud_callDaemon_): sends the request, reads until the reply of opcode
// expected and queues (queueEvents) or drops what comes before it. The
// body length with *body to free, or -1.
int rudDirectExchange_(RudHandle* handle, const char* request, int length, int expected, PacketHeader* header,
                       char** body, bool queueEvents);

// Release hook of rud_callDaemon_ (lock held): after replies 11 and 48.
void rudReleaseHook_(RudHandle* handle, const char* request, int length, int replyOpCode);

// Frees the handle and all it holds.
void rudFreeHandle_(RudHandle* handle);

// The backup of a handle.
RudBackup* rudBackupNew_();
void rudBackupFree_(RudBackup* backup);
void rudBackupSetLogon_(RudBackup* backup, const char* user, const char* password);
const char* rudBackupUser_(RudBackup* backup);
const char* rudBackupPassword_(RudBackup* backup);
// Zeroes and frees the saved password (the user name stays).
void rudBackupForgetPassword_(RudBackup* backup);

// Loads the security plug-in (once per process).
// Security context helpers of logon, used by recovery.
int replayLogon_(RudHandle* handle);
void rudFreeSecContext_(void* context);

// Tests name a default plug-in that is surely missing (null restores it).
void rudSetDefaultSecPlugin_(const char* name);

// Frees a decoded event record by type.
void rudFreeEventRecord_(int type, void* record);

#endif
