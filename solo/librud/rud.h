#ifndef SOLO_LIBRUD_RUD_H
#define SOLO_LIBRUD_RUD_H

#include <stdint.h>

/* The orchestration API of the single-host edition (librud). Texts are
 * NUL-terminated; a text handed to the caller is freed with rud_free_string. */
#ifdef __cplusplus
extern "C" {
#endif

/* A client handle to the orchestration layer; opaque to callers. */
typedef struct rud_handle rud_handle;

/* The orchestration layer's identification: its version number and the
 * integer that follows it. */
typedef struct rud_unameinfo {
    float version;
    int32_t patch;
} rud_unameinfo;

/* A new copy of the environment variable of that name (also when empty);
 * unset, "sec_kelo_default" for ANK_SEC_PLUGIN and null for any other name
 * (or a null name). The second argument is not read. */
char* rud_getconfparam(const char* name, int unused);

/* Frees *text and sets it to null; a null address or text does nothing. */
void rud_free_string(char** text);

/* Clears the library's error number and opens a handle; null on failure.
 * The argument is not read. */
rud_handle* rud_open(int* unused);

/* Always null: the single-host edition has no identification record. */
rud_unameinfo* rud_uname(rud_handle* handle);

/* Closes a handle from rud_open; null does nothing. */
void rud_close(rud_handle* handle);

/* 0: every consumer path is accepted. No argument is read. */
int rud_verifyconsumerpath(rud_handle* handle, const char* consumerPath, const char* second);

#ifdef __cplusplus
}
#endif

#endif
