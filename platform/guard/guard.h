#ifndef PLATFORM_GUARD_GUARD_H
#define PLATFORM_GUARD_GUARD_H

/*
 * libguard: the stack's security library (stand-in). Server processes check a
 * client's credential token with it and learn the caller's user name; librud
 * answers logons and roles from the same users file. The C++ calls of
 * GuardChecks.h are the short road for our own code; the sec_ functions below
 * are the library's calling contract.
 *
 * ---------------------------------------------------------------- users file
 * Path: "$KELO_HOME/conf/kelo_users.conf" (no file when KELO_HOME is unset).
 * The file must not be open to group or others (mode 0600 or narrower): a
 * wider mode makes every check fail with GUARD_ERR_USERS_FILE_OPEN, as does a
 * missing or unreadable file with GUARD_ERR_USERS_FILE_UNREADABLE. UTF-8 text,
 * lines end with LF (a CR before it is dropped); empty lines and lines whose
 * first character is '#' are skipped. Every other line is one user:
 *
 *     <user>:pbkdf2-sha256:100000:<salt>:<key>:<roles>
 *
 *   user     1 to 64 characters from A-Z a-z 0-9 . _ @ - (case counts)
 *   salt     32 lower-case hex digits: the first 16 bytes of
 *            SHA-256("kelo-guard-salt:" <user>), so a client can derive the
 *            key from the password alone; written down for the reader's sake
 *   key      64 lower-case hex digits: PBKDF2-HMAC-SHA256 of the password's
 *            bytes with that salt, 100000 iterations, 32 bytes. The password
 *            itself is never stored.
 *   roles    zero or more "<level>=<consumer id>" joined by ","; level is a
 *            decimal 1 to 2147483647 (1 cluster administrator: every
 *            consumer; 2 and 3 roles in the one consumer named; smaller means
 *            more rights); the consumer id may be empty and holds no ',', ':'
 *            or control character.
 *
 * A line that does not follow this form is skipped (that user cannot log on
 * and has no roles); when a user has several lines, the first counts.
 * Example:
 *     Admin:pbkdf2-sha256:100000:<32 hex>:<64 hex>:1=
 *     alice:pbkdf2-sha256:100000:<32 hex>:<64 hex>:2=/SampleApplications,3=/Other
 *
 * --------------------------------------------------------- credential token
 * What a client sends in place of its password. ASCII, at most 256 bytes,
 * five fields joined by ':' (one trailing NUL byte is tolerated):
 *
 *     kg1:<user>:<issued>:<nonce>:<mac>
 *
 *   kg1      the form's name
 *   user     as in the users file
 *   issued   the issue time, seconds since 1970-01-01 00:00:00 UTC, decimal,
 *            1 to 19 digits, no sign, no leading zero
 *   nonce    32 lower-case hex digits: 16 random bytes, fresh per token
 *   mac      64 lower-case hex digits: HMAC-SHA256 keyed with the user's key
 *            (the 32 bytes of the users file's key field, derived from the
 *            password as above) over the token's first 4 fields with their
 *            separators, "kg1:<user>:<issued>:<nonce>"
 *
 * A token is accepted when its form is right, its user is in the users file,
 * its mac matches (compared in constant time) and its issue time lies within
 * the allowed age of now, either way (KELO_GUARD_TOKEN_MAX_AGE seconds,
 * default 300; an unset, non-numeric or non-positive value gives 300). Within
 * that time the same token is accepted again (a reconnect may resend it); the
 * nonce keeps every token distinct. Anything else is refused with the
 * GUARD_ERR_ code that says why, and no user name: empty, malformed, stale,
 * not accepted (an unknown user and a wrong mac get the same code, so an
 * answer never tells which user names exist), users file unusable.
 *
 * ------------------------------------------------- client credential file
 * Where a client program takes its user's credential from when nobody types
 * it (the one place a password may be kept): the first of
 *     "$HOME/.kelo.credential"                 the person's own credential
 *     "$KELO_HOME/conf/<name>.credential"      one the stack's set-up wrote
 *                                               for a named client
 * Two lines: the user name, then the password (LF, an optional CR dropped;
 * nothing after the second line). The file must be a regular file that group
 * and others cannot read or write (mode 0600 or narrower); otherwise it is
 * refused. readClientCredential (GuardChecks.h) reads one such file.
 *
 * ------------------------------------------------------------ the sec_ calls
 * Handles are one opaque 32-bit word naming a context in a table inside the
 * library; 0 is never a handle. Text and buffers given back through
 * out-parameters stay the library's (valid until the next call on the same
 * handle or its finalisation); callers copy them and never free them.
 * Results: SEC_OK 0; SEC_FAILED 1; SEC_NOT_INITIALIZED 2 (sec_initialize
 * not called); SEC_BAD_ARGUMENT 8 (unknown handle, null out-argument);
 * SEC_DONE 9 (token accepted); SEC_NO_CREDENTIAL 10 (a client's credential
 * could not be had); SEC_REFUSED 11 (token refused, or no token made).
 * Every function may be called from any thread.
 *
 * ---------------------------------------------------------- plug-in names
 * sec_initialize takes the plug-in's file name "<name>.so". Only a bare name
 * is taken: one with a '/' or an empty <name> (the bare ".so") loads nothing
 * and fails, so a configured value can never point the library at a file of
 * its choice. The stand-in carries its one plug-in built in; it answers to
 * "sec_ank_default.so" and to "sec_kelo_default.so" (another name of the
 * same plug-in). Any other bare name fails: the stand-in has no plug-in
 * folder to load it from.
 *
 * ------------------------------------------------------- the client side
 * sec_client_initialize copies the caller's callback table (entries of id,
 * function, context, ended by an entry whose id is 0; at most
 * SEC_MAX_CALLBACKS entries are read). sec_client_start makes a credential
 * token of the form above: it asks the registered function for the user
 * name (1), the password (3) and the credential lifetime (4), in that order.
 * A function answers 0 with a sec_malloc block holding the value's bytes (no
 * terminator) and their count, which the library takes over (and wipes), or
 * 1 for failure. A function that answers 1 (or anything but 0), a missing
 * user name or password, or a value longer than SEC_MAX_CREDENTIAL_BYTES
 * gives SEC_NO_CREDENTIAL; a token that cannot be made (a user name outside
 * the users file's form, a crypto failure, an unknown handle) SEC_REFUSED.
 * The lifetime is asked for when registered but not used: a token's age is
 * bounded by the server's KELO_GUARD_TOKEN_MAX_AGE. On SEC_OK the token is a
 * NUL-terminated text of at least one character, and its length counts the
 * characters without the NUL. Every token a context made stays the
 * library's, valid until sec_client_finalize of that context.
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    SEC_OK = 0,
    SEC_FAILED = 1,
    SEC_NOT_INITIALIZED = 2,
    SEC_BAD_ARGUMENT = 8,
    SEC_DONE = 9,
    SEC_NO_CREDENTIAL = 10,
    SEC_REFUSED = 11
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

/* Readies the library with the plug-in file (see "plug-in names"):
 * SEC_OK for the built-in plug-in's names, also again; SEC_FAILED for any
 * other name, which leaves the library as it was; a null name is
 * SEC_BAD_ARGUMENT. The configuration text is not read. */
int sec_initialize(const char* pluginName, const char* configuration);
/* Undoes sec_initialize; open handles stay usable until their finalisation. */
int sec_finalize(void);

/* Memory the library takes over (client callbacks hand values in it) and
 * gives back. */
void* sec_malloc(size_t size);
void sec_free(void* block);

/* Opens a server context; flags are not read. SEC_NOT_INITIALIZED before
 * sec_initialize, SEC_FAILED when the handle table is full. */
int sec_server_initialize(uint32_t* handle, int32_t flags);
/* Checks a client's token: SEC_DONE when accepted, SEC_REFUSED when not,
 * SEC_BAD_ARGUMENT for an unknown handle or a null out-argument. The reply
 * comes back either way and is empty (length 0): the caller keeps the
 * client's own token. */
int sec_server_start(uint32_t handle, const void* token, int32_t length, char** reply, int32_t* replyLength);
/* The user name of the last accepted token, as NUL-terminated text; after a
 * refused token or before any: SEC_FAILED and a null name. */
int sec_remote_username(uint32_t handle, char** name);
/* The GUARD_ERR_ code (GuardChecks.h) of the last refused token of a server
 * context, 0 after an accepted one or before any. */
int sec_failreason(uint32_t handle, int32_t* reason);
/* Closes the context and sets *handle to 0. */
int sec_server_finalize(uint32_t* handle);

/* Opens a client context with a copy of the callback table (see "the client
 * side"): SEC_OK and the handle; SEC_NOT_INITIALIZED before sec_initialize;
 * SEC_BAD_ARGUMENT for a null handle address or table; SEC_FAILED when the
 * handle table is full. */
int sec_client_initialize(uint32_t* handle, const sec_callback_entry* callbacks);
/* Makes a token: SEC_OK, SEC_NO_CREDENTIAL or SEC_REFUSED, nothing else; a
 * null out-argument is SEC_REFUSED too. The out-arguments are set only on
 * SEC_OK. The functions run on the calling thread, without any lock of the
 * library held. */
int sec_client_start(uint32_t handle, char** token, int32_t* length);
/* Closes the client context, frees every token it made and sets *handle to 0. */
int sec_client_finalize(uint32_t* handle);

#ifdef __cplusplus
}
#endif

#endif
