#ifndef ANK_BASE_BASEUTIL_H
#define ANK_BASE_BASEUTIL_H

// Small building blocks of the base library: option parsing, tokens,
// numbers, strings, the environment, bit sets, base64, size units and the
// identity calls. Plain functions; none locks.

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- Options and tokens ------------------------------------------------------

// Parser state: index of the next argument (starts at 1) and the current
// option's argument.
extern int optind_;
extern char* optarg_;
// Option string: names (of any length) each followed by "|" (no argument) or
// ":" (argument). The option's name, ":" on an error (message into errorBuffer,
// which holds 256 bytes, else on standard error), null at the end.
char* getOpt_(int argc, char** argv, const char* optionString, char* errorBuffer);
// Tokens separated by blanks; '...' groups. Number of tokens (the array has
// extra more slots); -1 missing argument; -2 unmatched quote, no token or no
// memory.
int parseString2Tokens(const char* text, int extra, char*** tokens, int* count);
char* shellWord_(char* text, int* length);
int replaceFirstWord_(const char* commandLine, const char* newWordSource, char* destination, int destinationSize);
char* nextConfToken_(char** cursor);
int parsePair_(char** cursor, int* first, int* second);

// ---- Numbers -----------------------------------------------------------------

int isFloat_(const char* text);
int isInteger_(const char* text);
int isDigits_(const char* text);
int isInt64_(const char* text);
int64_t toInt64_(const char* text);
int boundedInt_(const char* text, int upper, int lower);
void parseRange16_(const char* text, int16_t* low, int16_t* high);

// ---- Strings and memory ------------------------------------------------------

char* copyString_(const char* text);
void toLower_(char* text);
char* strncpyTerm_(char* destination, const char* source, size_t n);
// 0 fitted; -1 cut (ends at size - 1), destination already too long, or
// nothing to append.
int appendBounded_(char* destination, size_t size, const char* text);
char* dirName_(const char* path);
int notNo_(const char* text);
void* callocOrNone_(size_t count, size_t size);
void* reallocOrMalloc_(void* block, size_t size);

// ---- Environment -------------------------------------------------------------

int putEnvKeep_(const char* name, const char* value);
int putEnvCopy_(const char* text);
void invokeCmdAndBanner_(int argc, char** argv);

// ---- Bit sets ----------------------------------------------------------------

typedef struct bitSet_ {
    uint32_t* words;
    int count;  // words
} bitSet_;

bitSet_* bitSetNew_(int bits);
void bitSetFree_(bitSet_* set);
uint32_t bitSetTest_(const bitSet_* set, int bit);
int bitSetSet_(bitSet_* set, int bit);
void bitSetClear_(bitSet_* set, int bit);
void bitSetClearAll_(bitSet_* set);

// ---- Base64 (standard alphabet, "=" padding) --------------------------------

// Bytes written with the terminator, -1 when out is too small.
int base64Encode_(const unsigned char* data, int length, char* out, int outSize);
// Bytes decoded (only counted when out is null), -1 on malformed text or no
// room.
int base64Decode_(const char* text, unsigned char* out, int outSize);

// ---- Units: 0 none, 1 K ... 7 Z (powers of 1024) ------------------------------

// Once per process; later calls do nothing. 0, or -1 with qserrno 25.
int setUnitForLimits_(const char* text);
// The unit for limits, -1 while unset.
int unitForLimits_(void);
uint64_t scaleDown_(uint64_t value, int steps);
uint64_t convertUnit_(uint64_t value, int from, int to);
float convertUnitF_(float value, int from, int to);
uint64_t convUnifiedUnit2Bytes(uint64_t value, int steps, uint64_t limit);
int normalizeUnit_(uint64_t value, int unit, uint64_t* valueOut, int* unitOut);
int normalizeUnitF_(float value, int unit, float* valueOut, int* unitOut);

// ---- System calls ------------------------------------------------------------

// chown; its result and errno.
int ntChown_(const char* path, uid_t owner, gid_t group);
int sleepSecs_(unsigned seconds);
void sleepMs_(int milliseconds);
// The identity call qrtSetXUid makes.
enum qrtIdCall { QRT_SETUID = 1, QRT_SETEUID = 2, QRT_SETREUID = 3 };
// The named call (setuid with uid, seteuid with euid, setreuid with both):
// its result and errno; -1 with EINVAL for another call.
int qrtSetXUid(uid_t uid, uid_t euid, int call);

#ifdef __cplusplus
}
#endif

#endif
