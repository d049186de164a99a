#ifndef ANK_BASE_ANKCONF_H
#define ANK_BASE_ANKCONF_H

// The orchestration client's own reader of ank.conf (a table of keys filled
// from the file, a few directory keys from the registry, everything from the
// environment), the writer that replaces one key's line safely, and the
// tracked environment setter. Errors in rud_errno: 1 bad argument, 2 no
// memory, 31 the file cannot be opened, 41 a line that cannot be split.
// Nothing here locks: these run while the client is set up.

#include "ank/base/support/qrt_env.h"

#ifdef __cplusplus
extern "C" {
#endif

// readAnkConf_ and then the environment; 0 whatever the reading gave.
int readAnkConfOverlay_(const char* path, struct config_param* table);
// Fills an empty table from the file (defaultAnkConfPath_ when path is null
// or cannot be opened) and the registry key SOFTWARE\Corvane\Ank[\<cluster>]
// (the user root first). On failure the table is left empty.
int readAnkConf_(const char* path, struct config_param* table);
// key and value: caller buffers at least as long as the line.
int parseAnkConfLine_(const char* line, char* key, char* value);
// Every entry named key gets a copy of value (null clears it).
int storeKeyValue_(struct config_param* table, const char* key, const char* value);
void clearKeyTable_(struct config_param* table);
int applyKeyEnvOverrides_(struct config_param* table);
// "<dir>/ank.conf" from ANK_ENVDIR or ANK_CONFDIR when the file is there,
// else from the system root; the caller frees it.
char* defaultAnkConfPath_(void);
// Replaces the line of key by key="w1 w2 ... " (removes it when there are no
// words; appends it when the file has none), through "<path>.tmp" and
// saferename. 0 or -1.
int setAnkConfValue_(const char* path, const char* key, int wordCount, char** words);
// Moves from over to, written through to disk; 50 attempts 100 ms apart.
int saferename(const char* from, const char* to);
// Tests replace the pause between rename attempts; null restores it.
void setSafeRenamePause_(void (*pause)(int milliseconds));
// name=value into the environment, the text kept (one per name, 1024 kept).
int putenvTracked_(const char* name, const char* value);

#ifdef __cplusplus
}
#endif

#endif
