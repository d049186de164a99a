#ifndef PLATFORM_GUARD_GUARD_H
#define PLATFORM_GUARD_GUARD_H

/*
 * libguard: the stack's security library, a host for one security plug-in
 * per process (sec_plugin.h gives the contract). Server processes check a
 * client's token with it and learn the caller's user name; client programs
 * make tokens with it. The default plug-in, sec_ank_default.so, checks
 * user-name tokens against users.xml in its users folder (its parameter,
 * "<dir>[,<minutes>]"; the stack passes ANK_SEC_CONF, by default
 * "$KELO_HOME/conf,10") and answers an accepted log-on with a credential the
 * client may keep; its forms are described in the README. The C++ calls of
 * GuardChecks.h are the stack's own road through these calls, plus the
 * users-and-roles file below.
 *
 * ------------------------------------------------------ users-and-roles file
 * Path: "$KELO_HOME/conf/kelo_users.conf" (no file when KELO_HOME is unset).
 * The file must not be open to group or others (mode 0600 or narrower): a
 * wider mode makes every role query fail with GUARD_ERR_USERS_FILE_OPEN, as
 * does a missing or unreadable file with GUARD_ERR_USERS_FILE_UNREADABLE.
 * UTF-8 text, lines end with LF (a CR before it is dropped); empty lines and
 * lines whose first character is '#' are skipped. Every other line is one
 * user:
 *
 *     <user>:pbkdf2-sha256:100000:<salt>:<unused>:<roles>
 *
 *   user     1 to 64 characters from A-Z a-z 0-9 . _ @ - (case counts)
 *   salt     32 lower-case hex digits: the first 16 bytes of
 *            SHA-256("kelo-guard-salt:" <user>)
 *   unused   64 hex digits, written as zeros: the line's form from before
 *            users.xml; passwords are kept in users.xml only
 *   roles    zero or more "<level>=<consumer id>" joined by ","; level is a
 *            decimal 1 to 2147483647 (1 cluster administrator: every
 *            consumer; 2 and 3 roles in the one consumer named; smaller means
 *            more rights); the consumer id may be empty and holds no ',', ':'
 *            or control character.
 *
 * A line that does not follow this form is skipped (that user has no roles);
 * when a user has several lines, the first counts. keloguard writes both the
 * user's line and its users.xml entry.
 *
 * ------------------------------------------------- client credential file
 * Where a client program takes its user's name and password from when nobody
 * types them (the one place a password may be kept): the first of
 *     "$HOME/.kelo.credential"                 the person's own credential
 *     "$KELO_HOME/conf/<name>.credential"      one the stack's set-up wrote
 *                                               for a named client
 * Two lines: the user name, then the password (LF, an optional CR dropped;
 * nothing after the second line). The file must be a regular file that group
 * and others cannot read or write (mode 0600 or narrower); otherwise it is
 * refused. readClientCredential (GuardChecks.h) reads one such file.
 *
 * ------------------------------------------------------------ the sec_ calls
 * Handles are one opaque 32-bit word naming an entry of a table inside the
 * library (a pointer does not fit); 0 is never a handle, and a finalised
 * handle never names the entry that later reuses its place. Text and buffers
 * given back through out-parameters stay the library's (valid until the next
 * call on the same handle or its finalisation) unless said otherwise.
 * Results are the SEC_ codes below. Loading and unloading are serialised by
 * one lock of the library; once loaded, different handles may be used from
 * different threads at once, one handle by one thread at a time.
 *
 * ---------------------------------------------------------- plug-in names
 * sec_initialize takes the plug-in's file name "<name>.so" and loads it from
 * the folder that holds libguard.so itself (the installation's library
 * folder); the bare ".so" loads nothing. A name with a '/' is a path: it is
 * taken only when, resolved (symbolic links and ".." followed), it lies
 * inside the folder the environment's ANK_LIBDIR names; any other path loads
 * nothing and answers SEC_LOAD_FAILED, so a configured value can never point
 * the library at a file of its choice. "sec_kelo_default.so" is another name
 * of "sec_ank_default.so".
 *
 * ------------------------------------------------------- the client side
 * sec_client_initialize copies the caller's callback table (entries of id,
 * function, context, ended by an entry whose id is 0; at most
 * SEC_MAX_CALLBACKS entries are read). A function answers 0 with a
 * sec_malloc block holding the value's bytes (no terminator) and their
 * count, which the library takes over (and wipes), or 1 for failure.
 * The default plug-in's sec_client_start asks for the user name (1) and the
 * password (3) unless the context holds a credential (sec_set_cred,
 * sec_read_cred, or a reply stepped before), then for the credential
 * lifetime in minutes (4), and makes a user-name token: SEC_CONTINUE with
 * the token, its length counting its zero byte. sec_client_step takes the
 * server's reply: "O" and a credential (kept with its session key), or the
 * bare "O", answer SEC_DONE; a status byte "2", "3" or "5" answers
 * SEC_REFUSED with that reason (sec_failreason). sec_save_cred,
 * sec_read_cred and sec_remove_cred keep the credential in the per-user
 * cache file ($ANKCC_FILE, else $TEMP/secankcc, else
 * $XDG_RUNTIME_DIR/secankcc; mode 0600).
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    SEC_OK = 0,
    SEC_FAILED = 1,
    SEC_NOT_INITIALIZED = 2,     /* no plug-in is loaded */
    SEC_LOAD_FAILED = 3,         /* no such bare name in the library folder, or it cannot be loaded */
    SEC_NOT_OFFERED = 4,         /* the plug-in leaves the operation's slot empty */
    SEC_NO_USER_NAME = 5,
    SEC_NOT_AUTHENTICATED = 6,
    SEC_NO_MEMORY = 7,
    SEC_BAD_ARGUMENT = 8,        /* unknown handle, missing argument */
    SEC_DONE = 9,                /* authentication complete */
    SEC_NO_CREDENTIAL = 10,      /* no credential could be had / the reply is unusable */
    SEC_REFUSED = 11,            /* rejected, or an error */
    SEC_CONTINUE = 12,           /* a token was produced and goes to the server */
    SEC_NO_ENTRY = 13,           /* the library exports no sec_plugin_initialize */
    SEC_PLUGIN_REFUSED = 14      /* its initialisation failed or left a mandatory slot empty */
};

/* Credential ids of the client callbacks. */
enum {
    SEC_CREDENTIAL_USER = 1,
    SEC_CREDENTIAL_AUTHENTICATION_NAME = 2,
    SEC_CREDENTIAL_PASSWORD = 3,
    SEC_CREDENTIAL_LIFETIME = 4
};

enum { SEC_MAX_CALLBACKS = 16, SEC_MAX_CREDENTIAL_BYTES = 1024 };

/* A client's credential callback: (id, context, out value, out length). */
typedef int (*sec_callback_function)(int32_t id, void* context, void** value, int32_t* length);

/* One entry of a client's callback table. */
typedef struct sec_callback_entry {
    int32_t id;
    sec_callback_function function;
    void* context;
} sec_callback_entry;

/* Loads the plug-in (see "plug-in names") and hands it the configuration
 * text. SEC_OK at once when a plug-in is loaded already (whatever the name).
 * A null name takes the environment's SEC_PLUGIN_NAME (SEC_FAILED when that
 * is unset too), a null configuration SEC_PLUGIN_PARAM. SEC_LOAD_FAILED,
 * SEC_NO_ENTRY, SEC_NO_MEMORY or SEC_PLUGIN_REFUSED leave nothing loaded. */
int sec_initialize(const char* pluginName, const char* configuration);
/* Unloads the plug-in; every handle must have been finalised before. */
int sec_finalize(void);

/* Memory the library takes over (client callbacks hand values in it). */
void* sec_malloc(size_t size);
/* Releases a buffer the library handed out (sec_get_cred, sec_encrypt,
 * sec_decrypt, sec_sign) or one of sec_malloc; null does nothing. Buffers
 * of the four calls that are never released this way are released when
 * their handle is finalised (callers that copy them need not free them). */
void sec_free(void* block);

/* The handle functions answer SEC_NOT_INITIALIZED when no plug-in is loaded
 * and SEC_BAD_ARGUMENT for a missing argument or a handle that names no
 * live context of that side; otherwise the plug-in's answer. */
int sec_server_initialize(uint32_t* handle, int32_t value);
/* Checks a client's token: SEC_DONE when accepted, SEC_REFUSED when not. The
 * reply comes back either way; the default plug-in's is a status byte ("O"
 * accepted, "F", "2", "3" or "5" refused), after "O" a credential when the
 * token asked for one. */
int sec_server_start(uint32_t handle, const void* token, int32_t length, char** reply, int32_t* replyLength);
int sec_server_step(uint32_t handle, const void* input, int32_t length, char** reply, int32_t* replyLength);
/* The user name of the last accepted token, NUL-terminated; SEC_FAILED and a
 * null name when there is none. */
int sec_remote_username(uint32_t handle, char** name);
/* Closes the context and sets *handle to 0. */
int sec_server_finalize(uint32_t* handle);

int sec_client_initialize(uint32_t* handle, const sec_callback_entry* callbacks);
int sec_client_start(uint32_t handle, char** token, int32_t* length);
int sec_client_step(uint32_t handle, const void* reply, int32_t length, char** next, int32_t* nextLength);
int sec_local_username(uint32_t handle, char** name);
/* Closes the client context, frees every token it made and sets *handle to 0. */
int sec_client_finalize(uint32_t* handle);

/* Why the last exchange of a handle failed: on a client handle the reason
 * of the reply's status byte. */
int sec_failreason(uint32_t handle, int32_t* reason);

/* 0 when the plug-in offers both operations, else 1 (not loaded: 2). */
int sec_crypt_isimpl(uint32_t handle);
int sec_sign_isimpl(uint32_t handle);
/* Lengths must not be 0; the out buffer is released with sec_free or with
 * the handle. */
int sec_encrypt(uint32_t handle, const void* data, int32_t length, void** cipher, int32_t* cipherLength);
int sec_decrypt(uint32_t handle, const void* cipher, int32_t length, void** data, int32_t* dataLength);
int sec_sign(uint32_t handle, const void* data, int32_t length, void** signature, int32_t* signatureLength);
int sec_verify(uint32_t handle, const void* data, int32_t length, const void* signature, int32_t signatureLength);

/* The context's credential (see "the client side"). */
int sec_get_cred(uint32_t handle, void** data, int32_t* length);
int sec_set_cred(uint32_t handle, const void* data, int32_t length);
int sec_save_cred(uint32_t handle);
int sec_read_cred(uint32_t handle);
int sec_remove_cred(uint32_t handle);
int sec_free_cred(uint32_t handle);

#ifdef __cplusplus
}
#endif

#endif
