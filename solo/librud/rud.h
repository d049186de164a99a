#ifndef SOLO_LIBRUD_RUD_H
#define SOLO_LIBRUD_RUD_H

#include <stddef.h>
#include <stdint.h>

/* The orchestration API of the single-host edition (librud).
 *
 * Texts are NUL-terminated. What the library hands to a caller is freed with
 * the free or clear function named with it: texts with rud_free_string,
 * container ids with rud_free_containerId, records with their own function.
 * Functions that take a handle (except rud_close) set the error number on
 * every call: 0 on success, else an index into the rud_strerror table; a
 * failing call returns -1. The error number belongs to the calling thread. */
#ifdef __cplusplus
extern "C" {
#endif

#define RUD_EXPORT __attribute__((visibility("default")))

/* Attribute and host-value type codes. */
#define RUD_TYPE_FLOAT 9
#define RUD_TYPE_STRING 13

/* A client handle to the orchestration layer; opaque to callers. */
typedef struct rud_handle rud_handle;

struct rud_allocreply;
struct rud_allocreclaim;
struct rud_containerstatechg;
struct rud_hoststatechange;

/* The seven entry points a client registers. Only addResource is ever
 * called, on the library's own delivery thread; its result is only logged. */
typedef struct rud_callbacks {
    int (*addResource)(struct rud_allocreply* reply);
    int (*reclaim)(struct rud_allocreclaim* reclaim);
    int (*containerStateChange)(struct rud_containerstatechg* change);
    int (*hostStateChange)(struct rud_hoststatechange* change);
    int (*connectionLost)(char* clientName);
    int (*connectionOk)(char* clientName);
    int (*connectionFailed)(char* clientName, int code);
} rud_callbacks;

/* What rud_register takes: the client name and callbacks are required; the
 * library keeps its own copy of the name, the first two callbacks and flags. */
typedef struct rud_registration {
    char* name;
    char* description; /* not read */
    rud_callbacks* callbacks;
    int32_t flags;
    int32_t value; /* not read */
} rud_registration;

typedef struct rud_alloc_request {
    char* client;        /* not read */
    char* consumer;      /* the consumer name of the reply */
    char* resourceGroup; /* not read */
    char* requirement;   /* not read */
    int32_t minimum;     /* not read */
    int32_t maximum;     /* the number of slots asked for */
    int32_t reserved1;
    int32_t option;
    int32_t reserved2;
} rud_alloc_request;

typedef struct rud_realloc_request {
    char* allocId;
    int32_t reserved1;
    int32_t maximum; /* the new total of slots */
    int32_t reserved2;
} rud_realloc_request;

/* A host and a number of slots on it. */
typedef struct rud_host_slots {
    char* host;
    int32_t slots;
} rud_host_slots;

/* Release modes: 0 give back and ask for as many replacements as entries,
 * 1 give back, 2 lower only the allocation's own counts. */
typedef struct rud_release_request {
    char* allocId;
    int32_t nhosts;
    rud_host_slots* hosts;
    int32_t mode;
} rud_release_request;

/* An 8-byte value slot: the float for RUD_TYPE_FLOAT, the text for
 * RUD_TYPE_STRING, a number otherwise. */
typedef union rud_value {
    float f;
    int32_t i;
    char* s;
    int64_t wide;
} rud_value;

typedef struct rud_attribute {
    char* name;
    int32_t type;
    rud_value value;
} rud_attribute;

typedef struct rud_host_attributes {
    int32_t nattributes;
    rud_attribute* attributes;
} rud_host_attributes;

/* One grant, handed to addResource: per host its slots and the attributes
 * "type" (text) and "cpuf" (float). It belongs to the library, which frees
 * it when the callback returns: the callback copies what it keeps. */
typedef struct rud_allocreply {
    char* allocId;
    char* consumer;
    int32_t nhosts;
    rud_host_slots* hosts;
    rud_host_attributes* attributes;
} rud_allocreply;

/* Container states. */
enum {
    RUD_CONTAINER_NULL = 0,
    RUD_CONTAINER_START = 1,
    RUD_CONTAINER_RUN = 2,
    RUD_CONTAINER_SUSPEND = 3,
    RUD_CONTAINER_FINISH = 4,
    RUD_CONTAINER_UNKNOWN = 5,
    RUD_CONTAINER_ZOMBIE = 6
};

/* What rud_register2 tells a client the orchestration layer still holds for
 * it from an earlier run, each record count first: its allocations (as
 * grants), its containers and the reclaims still open. The records and the
 * texts they point to belong to the library. The single-host library holds
 * nothing: it sets the allocation and reclaim counts to 0 and leaves the
 * container reply as the caller made it. */
typedef struct rud_allocreply_list {
    int32_t nallocation;
    rud_allocreply* allocations;
} rud_allocreply_list;

typedef struct rud_container_info {
    char* id;
    int32_t state; /* RUD_CONTAINER_... */
    char* host;
} rud_container_info;

typedef struct rud_container_reply {
    int32_t ncontainer;
    rud_container_info* containers;
} rud_container_reply;

typedef struct rud_reclaim_reply {
    char* allocId;
    int32_t nhosts;
    rud_host_slots* hosts; /* slots to give back per host */
} rud_reclaim_reply;

typedef struct rud_reclaim_reply_list {
    int32_t nreclaim;
    rud_reclaim_reply* reclaims;
    int32_t reserved;
} rud_reclaim_reply_list;

/* Only the command line is read by the library. */
typedef struct rud_containerSpec {
    char* command;
    char* user;
    int32_t word;
    char* workDir;
    int32_t nenv;
    char** env; /* "NAME=value" texts */
    int32_t limits[32]; /* -1: no limit */
} rud_containerSpec;

typedef struct rud_container_request {
    char* allocId;
    char* host;
    char* containerName; /* not read */
    rud_containerSpec* spec;
    int32_t reserved;
} rud_container_request;

/* Every signal stops the container. */
typedef struct rud_signal_request {
    char* containerId;
    int32_t signal; /* not read */
    int32_t reserved;
} rud_signal_request;

/* What rud_locate returns: description is "host:port". */
typedef struct rud_clientinfo {
    char* name;
    char* info; /* null from rud_locate */
    char* description;
} rud_clientinfo;

typedef struct rud_role {
    int32_t level;
    char* name;
} rud_role;

/* One group of rud_gethostgroupinfo: its host names in one text, separated
 * by blanks. */
typedef struct rud_hostgroupinfo {
    char* name;
    char* hosts;
    int32_t reserved1;
    int32_t reserved2;
    int32_t reserved3;
} rud_hostgroupinfo;

typedef struct rud_hosttypes {
    int32_t count;
    char** types; /* count texts, then a null pointer */
} rud_hosttypes;

/* A request of rud_getHostInfo: only the first name is used. */
typedef struct rud_hostinfo_request {
    int32_t nhosts;
    char** hosts;
} rud_hostinfo_request;

typedef struct rud_host_value {
    int32_t type;
    rud_value value;
} rud_host_value;

/* One host of rud_getHostInfo; values follow the separate name list. */
typedef struct rud_hostinfo {
    char* host;
    int32_t word;
    rud_host_value* values;
} rud_hostinfo;

/* Event records: this library never produces them, it only frees them
 * (every text of a record allocated one by one). */
typedef struct rud_message {
    int32_t type; /* 1 reply, 2 reclaim, 3 container state, 4 host state */
    void* record;
} rud_message;

/* Slots taken back from one allocation: the slots to give up per host. */
typedef struct rud_reclaim_entry {
    char* allocId;
    char* consumer;
    int32_t nhosts;
    rud_host_slots* hosts;
    int32_t reserved;
} rud_reclaim_entry;

typedef struct rud_allocreclaim {
    int32_t nentries;
    rud_reclaim_entry* entries;
    int32_t reserved;
    int32_t timeout; /* seconds the client has to give the slots up */
} rud_allocreclaim;

typedef struct rud_containerstatechg {
    char* containerId;
    int32_t state; /* RUD_CONTAINER_... */
    char* allocId;
    char* clientName;
    int32_t exitStatus;
    int32_t exitReason; /* 0 none; rud_strexitreason gives its text */
} rud_containerstatechg_t;

/* Host states: 0 ok, 1 unavailable, 2 closed, 3 removed, 4 inactive. */
typedef struct rud_hoststatechange {
    char* host;
    int32_t state;
    char* allocId;
    char* clientName;
    char* consumer;
    int32_t slots;
} rud_hoststatechange_t;

typedef struct rud_controlhostreq {
    char* host;
    int32_t action;
    char* reason;
} rud_controlhostreq;

/* The orchestration layer's identification; the library has none. */
typedef struct rud_unameinfo {
    float version;
    int32_t patch;
} rud_unameinfo;

/* ---- Error number and texts ---- */
RUD_EXPORT int32_t* __rud_errno_location(void);
/* Static text of the table; "Unknown RUD error" outside 0 to 58. */
RUD_EXPORT const char* rud_strerror(int32_t error);
/* The texts of the set host-state bits joined by "; ", or "None". The text
 * stays valid until the calling thread's next call. */
RUD_EXPORT const char* hostsbit2str(int32_t bits);
RUD_EXPORT const char* rud_strexitreason(int32_t reason);

/* ---- Memory ---- */
RUD_EXPORT void* rud_malloc(size_t size);
/* Frees *text and sets it to null; a null address or text does nothing. */
RUD_EXPORT void rud_free_string(char** text);
RUD_EXPORT void rud_free_containerId(char* containerId);
RUD_EXPORT void rud_free_uname(rud_unameinfo* info);

/* ---- Records ---- */
RUD_EXPORT void rud_clear_clientinfo(rud_clientinfo* info);
RUD_EXPORT void rud_free_clientinfo_array(rud_clientinfo** infos, int32_t count);
RUD_EXPORT rud_containerSpec* rud_create_containerSpec(void);
RUD_EXPORT void rud_free_containerSpec(rud_containerSpec* spec);
RUD_EXPORT void rud_clear_hosttypes(rud_hosttypes* types);
RUD_EXPORT void rud_free_hostinfo(rud_hostinfo* hosts, int32_t count, char** names);
/* Frees every text of the reply, names included: only for replies whose
 * texts were all allocated one by one (never for those the library delivers). */
RUD_EXPORT void rud_free_allocreply(rud_allocreply* reply);
RUD_EXPORT void rud_free_allocreclaim(rud_allocreclaim* reclaim);
RUD_EXPORT void rud_free_containerstatechg(rud_containerstatechg_t* change);
RUD_EXPORT void rud_free_hoststatechange(rud_hoststatechange_t* change);
RUD_EXPORT void rud_clear_message(rud_message* message);
RUD_EXPORT void rud_free_message(rud_message* message);
RUD_EXPORT void rud_clear_controlhostreq(rud_controlhostreq* request);

/* ---- Configuration ---- */
/* A new copy of the environment variable of that name (also when empty);
 * unset, "sec_kelo_default" for ANK_SEC_PLUGIN and null for any other name
 * (or a null name). The second argument is not read. */
RUD_EXPORT char* rud_getconfparam(const char* name, int unused);

/* ---- Credentials, users, roles and checks ---- */
/* A user name is checked with its password against the stack's users file
 * (platform/guard; -1 and error 43 when refused); no user name is the
 * service logon of the server processes, always accepted. The credential
 * given back is a fixed short text. */
RUD_EXPORT int rud_logon(rud_handle* handle, const char* user, const char* password, char** credential);
RUD_EXPORT int rud_logoff(rud_handle* handle);
RUD_EXPORT int rud_refreshcredential(rud_handle* handle, char** credential);
RUD_EXPORT int rud_getlogonuser(rud_handle* handle, char** user);
/* The user's roles from the users file, in file order: their count (0 for an
 * unknown user), the consumer id in each role's name. -1 and error 42 when
 * the users file cannot be used. Array and names are one block, which
 * rud_free_role_array releases. */
RUD_EXPORT int rud_getroles4user(rud_handle* handle, const char* user, rud_role** roles);
RUD_EXPORT void rud_free_role_array(rud_role* roles, int32_t count);
RUD_EXPORT int rud_verifyconsumerpath(rud_handle* handle, const char* consumerPath, const char* resourceGroup);
RUD_EXPORT int rud_verifyresreq(rud_handle* handle, const char* requirement);

/* ---- Fixed answers ---- */
RUD_EXPORT int rud_mutex_create(void** mutex);
RUD_EXPORT int rud_mutex_lock(void* mutex);
RUD_EXPORT int rud_mutex_unlock(void* mutex);
RUD_EXPORT int rud_get_avail_resources_for_consumer(rud_handle* handle, const char* consumer, void** resources);
RUD_EXPORT int rud_getconsumertree(rud_handle* handle, const char* consumer, void** tree);
RUD_EXPORT int rud_getconsumerhosts(rud_handle* handle, const char* consumer, void** hosts);
/* groups: names ending with a null pointer; *infos: an array of
 * rud_hostgroupinfo, the result its count. This library knows one group,
 * "InternalResourceGroup", all hosts of its resource file; asked for it, it
 * answers 1 and one record (freed with free, its texts too); for any other
 * group 0, leaving *infos as it was. */
RUD_EXPORT int rud_gethostgroupinfo(rud_handle* handle, char** groups, void** infos);
RUD_EXPORT int rud_getconsumerallocinfo(rud_handle* handle, const char* consumer, void** infos);
/* Always null: callers keep their default version. */
RUD_EXPORT rud_unameinfo* rud_uname(rud_handle* handle);

/* ---- Handles ---- */
/* Clears the error number and opens a handle; null only when memory runs out. */
RUD_EXPORT rud_handle* rud_open(int* unused);
RUD_EXPORT rud_handle* rud_openbyname(const char* name, int unused);
/* Frees the handle; its client name stays registered until rud_unregister. */
RUD_EXPORT void rud_close(rud_handle* handle);

/* ---- Registration ---- */
RUD_EXPORT int rud_register(rud_handle* handle, rud_registration* registration, int32_t* out, void* unused);
/* rud_register, then the three replies (any may be null). */
RUD_EXPORT int rud_register2(rud_handle* handle, rud_registration* registration, rud_allocreply_list* allocations,
                             rud_container_reply* containers, rud_reclaim_reply_list* reclaims);
RUD_EXPORT int rud_unregister(rud_handle* handle);

/* ---- Service location: "LUM_ADMIN", "LUM_SDK" or "BAX_DEPLOY" ---- */
/* 1 with *info set to a new record (clear it with rud_clear_clientinfo), or -1. */
RUD_EXPORT int rud_locate(rud_handle* handle, const char* service, rud_clientinfo** info);

/* ---- Allocations and containers ---- */
RUD_EXPORT int rud_alloc(rud_handle* handle, rud_alloc_request* request, char** allocId);
RUD_EXPORT int rud_realloc(rud_handle* handle, rud_realloc_request* request);
RUD_EXPORT int rud_allocfree(rud_handle* handle, char** allocId);
RUD_EXPORT int rud_release(rud_handle* handle, rud_release_request* request);
RUD_EXPORT int rud_startcontainer(rud_handle* handle, rud_container_request* request, char** containerId);
RUD_EXPORT int rud_signalcontainer(rud_handle* handle, rud_signal_request* request);
/* 0 with *ended 1 and the process's exit status once the container's process
   has ended, *ended 0 while it runs (its host's agent asked, a few seconds at
   most); -1 with rud_errno when the container or its agent cannot be reached. */
RUD_EXPORT int rud_containerstate(rud_handle* handle, const char* containerId, int32_t* ended, int32_t* exitStatus);

/* ---- Host queries ---- */
/* 0 with the distinct host types, or -1 when there is no agent host. */
RUD_EXPORT int rud_getDefinedHostType(rud_handle* handle, rud_hosttypes* types);
/* 1 with one host record and the names "status", "type", or 0. */
RUD_EXPORT int rud_getHostInfo(rud_handle* handle, rud_hostinfo_request* request, rud_hostinfo** hosts,
                               char*** names);

#ifdef __cplusplus
}
#endif

#endif
