#ifndef PLATFORM_GUARD_SEC_PLUGIN_H
#define PLATFORM_GUARD_SEC_PLUGIN_H

/*
 * What crosses between a security host (libguard) and a security plug-in.
 * The host loads the plug-in by name, calls its one export
 * sec_plugin_initialize with the host services and the parameter text, and
 * then calls the 23 slots of the operation table on handles it owns.
 *
 * Slots 2 to 11 are mandatory: a plug-in that leaves one empty is refused.
 * Slot 1 and slots 12 to 22 may be empty: the host skips an empty slot 1 and
 * answers SEC_NOT_OFFERED for the others.
 *
 * Buffers: the token of client_start, the reply of server_start and the
 * names of the two username slots live in the plug-in's context until the
 * next call on the handle or its finalisation. Buffers of encrypt, decrypt,
 * sign and get_cred are allocated with the host's malloc and released by the
 * caller with sec_free.
 *
 * The plug-in keeps the host table and its parameter in process-wide state
 * that only sec_plugin_initialize and finalize change (the host serialises
 * loading and unloading); per-handle state lives in the context. One handle
 * is never used by two threads at once; different handles may be.
 */

#include "platform/guard/guard.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct SecPluginOps;

/* A handle as the plug-in sees it, owned by the host. */
typedef struct SecPluginHandle {
    void* context;                   /* the plug-in's state, set through setContext */
    void* items;                     /* client: the item list (sec_callback_entry[]); server: the caller's value */
    const struct SecPluginOps* ops;  /* the operation table in use */
} SecPluginHandle;

typedef struct SecPluginHostTable {
    void* (*calloc)(size_t count, size_t size);
    void* (*malloc)(size_t size);
    void (*free)(void* block);
    void* (*realloc)(void* block, size_t size);
    char* (*strdup)(const char* text);
    /* Calls the first item of the list with the id: 0 and the value, or 1
     * (no list, no out-value, no such item, or the item's function failed). */
    int (*getItem)(const void* items, uint32_t id, void** value, int32_t* length);
    int (*getContext)(const SecPluginHandle* handle, void** context);
    int (*getItems)(const SecPluginHandle* handle, void** items);
    int (*setContext)(SecPluginHandle* handle, void* context);
} SecPluginHostTable;

typedef SecPluginHandle* sec_h;

typedef struct SecPluginOps {
    char* name; /* slot 0: allocated with the host's strdup, freed by the host */
    int (*finalize)(void);
    int (*client_initialize)(sec_h handle);
    int (*client_start)(sec_h handle, char** token, int32_t* length);
    int (*client_step)(sec_h handle, const void* reply, int32_t length, char** next, int32_t* nextLength);
    int (*client_finalize)(sec_h handle);
    int (*server_initialize)(sec_h handle);
    int (*server_start)(sec_h handle, const void* token, int32_t length, char** reply, int32_t* replyLength);
    int (*server_step)(sec_h handle, const void* input, int32_t length, char** reply, int32_t* replyLength);
    int (*server_finalize)(sec_h handle);
    int (*local_username)(sec_h handle, char** name);
    int (*remote_username)(sec_h handle, char** name);
    int (*encrypt)(sec_h handle, const void* data, int32_t length, void** cipher, int32_t* cipherLength);
    int (*decrypt)(sec_h handle, const void* cipher, int32_t length, void** data, int32_t* dataLength);
    int (*sign)(sec_h handle, const void* data, int32_t length, void** signature, int32_t* signatureLength);
    int (*verify)(sec_h handle, const void* data, int32_t length, const void* signature, int32_t signatureLength);
    int (*get_cred)(sec_h handle, void** data, int32_t* length);
    int (*set_cred)(sec_h handle, const void* data, int32_t length);
    int (*save_cred)(sec_h handle);
    int (*read_cred)(sec_h handle);
    int (*remove_cred)(sec_h handle);
    int (*free_cred)(sec_h handle);
    int (*failreason)(sec_h handle, int32_t* reason);
} SecPluginOps;

/* The plug-in's one export. 0 on success; any other answer makes the host
 * unload the plug-in at once; 8 without an operation table. */
typedef int (*sec_plugin_initialize_function)(const SecPluginHostTable* host, const char* param, SecPluginOps* ops);
#define SEC_PLUGIN_ENTRY "sec_plugin_initialize"

#ifdef __cplusplus
}
#endif

#endif
