#ifndef ANK_BASE_POSIXLAYER_H
#define ANK_BASE_POSIXLAYER_H

// The base library's system layer: descriptor duplication, Windows time
// counts, path separators and the PATH variable. (The select with signals
// is in ntselect.h; the system root in qrt_env.h.)

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A duplicate of descriptor (never 0), inherited by started programs when
// inheritable is set, else close-on-exec; 0 when it cannot be duplicated.
// The descriptor itself is unchanged.
int dupOsHandle_(int descriptor, int inheritable);

// A count of 100-nanosecond units as {low 32 bits, high 32 bits}.
typedef struct qrtTimeCount {
    uint32_t low;
    uint32_t high;
} qrtTimeCount;
// {seconds, microseconds} as two 32-bit ints.
typedef struct qrtTimeval32 {
    int32_t tv_sec;
    int32_t tv_usec;
} qrtTimeval32;

// *seconds = count / 10^7.
void fileTimeToSeconds_(double* seconds, qrtTimeCount count);
// seconds = count / 10^7, microseconds = count / 10 - seconds * 10^6.
void largeIntToTimeval_(qrtTimeval32* out, qrtTimeCount count);

// Every "/" becomes "\\" (or the reverse), in place.
void toBackslashes_(char* text);
void toForwardSlashes_(char* text);

// PATH handling. Linux adaptation: ":" separates components, a trailing "/"
// is ignored, and names compare exactly (paths are case-sensitive).
// Puts directory first in PATH, removing a later occurrence: 1 when PATH
// changed, 0 when it already was first or PATH could not be set, -1 on a
// memory failure.
int PrependPathIfNotAlreadyExists(const char* directory);
// The first component of pathValue equal to directory's first length
// characters, or null.
const char* DoesPathComponentExist(const char* directory, size_t length, const char* pathValue);
// The component at cursor (without one trailing "/") in *component and
// *length; the cursor after its ":", or null when it ended the value.
const char* nextPathComponent_(const char* cursor, const char** component, size_t* length);

#ifdef __cplusplus
}
#endif

#endif
