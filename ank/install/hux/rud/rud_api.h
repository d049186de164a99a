#ifndef ANK_INSTALL_HUX_RUD_API_H
#define ANK_INSTALL_HUX_RUD_API_H

// The orchestration client's API: settings and handles, the request
// exchange with the kernel daemon, registration with events and recovery,
// the operations, and logon. Functions return -1 (or null) with the reason
// in the per-thread rud_errno (rud_log.h) unless a comment says otherwise.
//
// This library is never linked into one program together with the
// single-host orchestration library: both export rud_ names with other
// contracts (rud_getconfparam here takes a path, there it ignores it).

#include "rud_query.h"
#include "rud_records.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Connection settings; rud_openlist takes an array of them.
typedef struct RudConnSettings {
    char* masterList;  // host names separated by blanks
    int32_t port;
    int32_t connectTimeout;  // seconds
    int32_t readTimeout;     // seconds; also the idle time before a probe
    char* description;       // kept, not used
    int32_t ssl;             // 1: the channel is TLS
    char* tsParams;          // "SSL[...]" client parameters, or null
} RudConnSettings;

// rud_open's optional argument: the configuration file to read and a value
// kept with the handle.
typedef struct rud_openentry_t {
    char* confPath;
    char* value;
} rud_openentry_t;

typedef struct RudHandle RudHandle;

// The caller's callbacks, given in rud_clientreg_t.handlers. An absent slot
// is skipped. The record handed to slots 0..3 belongs to the library.
typedef struct RudCallbacks {
    void (*allocated)(rud_allocreply_t* reply);               // 0: event type 1
    void (*reclaimed)(rud_allocreclaim* reclaim);             // 1: event type 2
    void (*containerChanged)(rud_containerstatechg_t* chg);   // 2: event type 3
    void (*hostChanged)(rud_hoststatechange_t* chg);          // 3: event type 4
    void (*connectionLost)(const char* clientName);           // 4: recovery starts
    void (*recovered)(const char* clientName);                // 5: recovery done
    void (*recoveryFailed)(const char* clientName, int error);  // 6: thread ended
} RudCallbacks;

// A queued event: type 1..4 (the records above) or -1 (a release notice).
typedef struct rud_message_t {
    int32_t type;
    void* record;
} rud_message_t;

// ---- settings, handles ------------------------------------------------------
RudHandle* rud_open(const rud_openentry_t* entry);
// Takes ownership of settings (also on failure).
RudHandle* rud_open2(RudConnSettings* settings);
RudHandle* rud_openlist(int count, const RudConnSettings* entries);
void rud_close(RudHandle* handle);
// One key of "<dir>/ank.conf" (path given, else ANK_ENVDIR, else
// ANK_CONFDIR, else the default), the environment first; free the text
// with rud_free_string. 1: no name; 48: no such key.
char* rud_getconfparam(const char* name, const char* path);
void rud_free_string(char** text);
// Unloads the security plug-in the library loaded and frees the master
// cache.
void rudLibCleanup_(void);
// First IPv4 address (network order) of the name, 127.0.0.1 when it does
// not resolve; also stored in *buffer when given.
uint32_t gethostaddr(const char* name, uint32_t* buffer);
// The first address of the name (128-byte storage), else the loopback of
// the usable family. 0, -1 for no storage.
int gethostaddrex(void* address, const char* name);

// ---- the exchange -----------------------------------------------------------
// Sends the request (when given) and reads one message; its body length
// (0: header only) with *body to free, or -1.
int readMessage_(RudHandle* handle, const char* request, int length, PacketHeader* header, char** body);
// Sends one request under the handle lock and returns the body length of
// the reply of opcode expected (queueing events that arrive meanwhile);
// reply null frees the body. -1: 64 while recovering, 110's number, or a
// transport error.
int rud_callDaemon_(RudHandle* handle, const char* request, int length, PacketHeader* header, char** reply,
                    int expected);

// ---- registration -----------------------------------------------------------
int rud_register2(RudHandle* handle, rud_clientreg_t* reg, rud_allocinfolist_t* allocs,
                  rud_containerinfolist_t* containers, rud_reclaimlist_t* reclaims);
int rud_register(RudHandle* handle, rud_clientreg_t* reg, rud_allocinfolist_t* allocs,
                 rud_containerinfolist_t* containers);
int rud_unregister(RudHandle* handle);

// ---- operations -------------------------------------------------------------
rud_uname_t* rud_uname(RudHandle* handle);
void rud_free_uname(rud_uname_t* uname);
void* rud_malloc(size_t size);
int rud_setversion_(uint32_t version);

// ---- logon ------------------------------------------------------------------
// Logs the handle on with the user and password or the credential text in
// *credential (which receives the new one when given).
int rud_logon(RudHandle* handle, const char* user, const char* password, char** credential);
int rud_logoff(RudHandle* handle);
int rud_refreshcredential(RudHandle* handle, char** credential);
int rud_getlogonuser(RudHandle* handle, char** name);

// ---- events -----------------------------------------------------------------
void rud_free_allocreply(rud_allocreply_t* reply);
void rud_free_allocreclaim(rud_allocreclaim* reclaim);
void rud_free_containerstatechg(rud_containerstatechg_t* change);
void rud_free_hoststatechange(rud_hoststatechange_t* change);
void rud_free_message(rud_message_t* message);
void rud_clear_message(rud_message_t* message);

#ifdef __cplusplus
}
#endif

#endif
