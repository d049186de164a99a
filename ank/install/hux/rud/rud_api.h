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

#include "ank/install/hux/rud/rud_query.h"
#include "ank/install/hux/rud/rud_records.h"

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
// Each checks its arguments first (1, nothing sent), sends request n and
// takes reply n + 1. "25": a failed exchange reports 25; "z": success sets
// rud_errno to 0. Results written through pointers are the caller's.
rud_uname_t* rud_uname(RudHandle* handle);
rud_op2entry_t* rud_op2(RudHandle* handle, int32_t* count);  // free with rudFreeOp2List_
char* rud_op2raw(RudHandle* handle);                          // the reply body
// *allocId to free with rud_free_string; a missing first text of the
// request becomes "" in the caller's record.
int rud_alloc(RudHandle* handle, rud_allocreq_t* request, char** allocId);
int rud_allocfree(RudHandle* handle, const char* allocId);  // 25
rud_op12entry_t* rud_op12(RudHandle* handle, int32_t* count);  // *count -1 on failure
// A time value below 1 becomes 120 in the caller's specification when its
// text is set or the request's flag of value 1 is.
int rud_startcontainer(RudHandle* handle, rud_startreq_t* request, char** containerId);
int rud_signalcontainer(RudHandle* handle, const rud_signalreq_t* request);
// Sorted by id: shorter first, then byte order, a missing id first.
int rud_getcontainers(RudHandle* handle, rud_containerinfolist_t* list);
int rud_op22(RudHandle* handle);
int rud_op24(RudHandle* handle);
typedef struct rud_hostreq_t {
    char* resReq;
    char** hostNames;  // null-ended, or null
} rud_hostreq_t;
// The number of hosts; free with rud_free_hostinfo.
int rud_getHostInfo(RudHandle* handle, const rud_hostreq_t* query, rud_hostinfo_t** rows, char*** attributeNames);
int rud_op37(RudHandle* handle, rud_namedlist_t* record);
int rud_getDefinedHostType(RudHandle* handle, rud_hosttypes_t* record);
int rud_op41(RudHandle* handle, rud_pairlists_t* record);  // z
int rud_op43(RudHandle* handle, rud_textinttext_t* record);
int rud_realloc(RudHandle* handle, rud_reallocreq_t* request);  // 23 without an id; 25
// Hosts merged ignoring case, the first spelling sent; 23 without an id; 25.
int rud_release(RudHandle* handle, const rud_releasereq_t* request);
int rud_getroles4user(RudHandle* handle, const char* user, rud_role_t** roles);
int rud_addconsumer(RudHandle* handle, const char* parentPath, rud_consumer_t* consumer);  // 25, z
int rud_removeconsumer(RudHandle* handle, const char* path);                              // 25, z
// The path's last component must be the consumer's name; 25, z.
int rud_modifyconsumer(RudHandle* handle, const char* path, rud_consumer_t* consumer);
int rud_op59(RudHandle* handle, const char* name, char** texts);
int rud_op61(RudHandle* handle, const char* name);
int rud_op63(RudHandle* handle, const char* first, const char* second);
int rud_op65(RudHandle* handle, const char* name);
int rud_op67(RudHandle* handle, rud_int_t* record, char** text);  // 25
// Every level from each record's path up to the root, summed by entry.
int rud_sumconsumertree(RudHandle* handle, const char* const* root, rud_namedslots_t** records);
int rud_op74(RudHandle* handle, const char* const* name, rud_entry_t** list);
int rud_op76(RudHandle* handle, rud_text5_t* record);
int rud_op78(RudHandle* handle, rud_text5_t* record);
int rud_op80(RudHandle* handle, const char* name);
int rud_op82(RudHandle* handle, rud_text5_t** list);                       // 25
int rud_op84(RudHandle* handle, const char* name, rud_inttext_t** list);   // 25
int rud_op86(RudHandle* handle, rud_inttext_t* record, char*** texts);     // 25
int rud_op88(RudHandle* handle, rud_inttext_t* record, int32_t value, const char* text);  // 25
int rud_op90(RudHandle* handle, rud_inttext_t* record, int32_t value, const char* text);  // 25
int rud_op96(RudHandle* handle, rud_kindentry_t* record);
int rud_op98(RudHandle* handle, char** texts);  // 25, z
// The number of allocations; 0 with rud_errno set on a failure.
int rud_op100(RudHandle* handle, const char* const* name, rud_allocinfolist_t* list);
int rud_op102(RudHandle* handle, const char* name, char** text);  // 25
// One trailing "/" of the path is removed in place; 25.
int rud_op104(RudHandle* handle, char* path, const char* text);
int rud_op111(RudHandle* handle, rud_text_t* record, char** text);  // 25
char* rud_op113(RudHandle* handle);
char* rud_op115(RudHandle* handle);
int rud_op117(RudHandle* handle, rud_entrydetail_t* record);  // 25, z
int rud_op119(RudHandle* handle, rud_entrydetail_t* record);  // 25, z
int rud_op121(RudHandle* handle, const char* name);           // 25, z
int rud_op123(RudHandle* handle, const char* first, const char* second, int32_t out[4]);  // 25
int rud_op125(RudHandle* handle, rud_keyvalues_t* record);    // 25, z
int rud_op127(RudHandle* handle, rud_textwordstext_t* record);

void rud_free_uname(rud_uname_t* uname);
void* rud_malloc(size_t size);
int rud_setversion_(uint32_t version);

// Release: "free" releases the record itself, "clear" what it holds.
void rud_free_hostinfo(char** attributeNames, rud_hostinfo_t* rows);
void rud_clear_hosttypes(rud_hosttypes_t* types);
void rudFreeOp2List_(rud_op2entry_t* entries, int32_t count);
void rudFreeNamePairs_(rud_textpair_t* pairs, int32_t count);
void rudClearNamedList_(rud_namedlist_t* list);
void rudClearOp41Reply_(rud_pairlists_t* lists);
void rudClearNamedValue_(rud_hostslots_t* slots);
void rudClearValueList_(rud_attrlist_t* list);
// Deep copies (calloc); null for no source or no memory.
rud_attrlist_t* rudCopyValueList_(const rud_attrlist_t* source);
rud_consumer_t* rudCopyConsumer_(const rud_consumer_t* source);
rud_entrydetail_t* rudCopyEntryDetail_(const rud_entrydetail_t* source);
rud_text5_t* rudCopyText5_(const rud_text5_t* source);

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
