#ifndef ANK_INSTALL_HUX_HUXCONF_H
#define ANK_INSTALL_HUX_HUXCONF_H

// hux.conf: the 24 keys it may set, the reader, and the environment setter
// the start-up hands its derived values to.

#include "ank/base/support/qrt_env.h"

// Positions in HuxConfTable.
enum HuxConfKey {
    HUX_MEM_HIGH_MARK,
    HUX_CPU_HIGH_MARK,
    HUX_WEB_PORT,
    HUX_CHECK_INTERVAL,
    HUX_LOG_LEVEL,
    HUX_EVENT_LEVEL,
    HUX_JAVA_OPTS,
    HUX_JAVA_HOME,
    HUX_ANK_BINDIR,
    HUX_PERF_CONFDIR,
    HUX_GUI_TOP,
    HUX_GUI_CONFDIR,
    HUX_GUI_VERSION,
    HUX_GUI_LOGDIR,
    HUX_CATALINA_TMPDIR,
    HUX_CATALINA_WORKDIR,
    HUX_KELO_HOME,
    HUX_KELO_LIBDIR,
    HUX_QRT_LIBDIR,
    HUX_QRT_ENVDIR,
    HUX_PERF_VERSION,
    HUX_QRT_VERSION,
    HUX_ANK_VERSION,
    HUX_KELO_VERSION,
    HUX_CONF_KEY_COUNT
};

// {key, value} in the order above, closed by a null name; values are owned
// copies, null until the file gives one.
extern struct config_param HuxConfTable[HUX_CONF_KEY_COUNT + 1];

// The value the file gave for the key, or null.
const char* huxConfValue(HuxConfKey key);

// Reads the file into the table: bad lines are skipped and the last good
// line of a key wins. 0 when every line was good; -1 when the file cannot
// be opened or a line was bad (qserrno then holds the first bad line's
// error; *firstBadLine, when given, its number).
int readHuxConf(struct config_param* table, const char* path, int* firstBadLine = nullptr);

// Sets the environment variable to a copy of value when both are given.
void putEnvVar(const char* name, const char* value);

#endif
