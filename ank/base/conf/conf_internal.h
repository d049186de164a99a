#ifndef ANK_BASE_CONF_INTERNAL_H
#define ANK_BASE_CONF_INTERNAL_H

// The configuration reader's process-wide state, shared by its files
// (initenv.cpp, confread.cpp, confmaster.cpp, confsync.cpp). Plain values:
// they are written only while the configuration is read.

#include "ank/base/support/qrt_env.h"

namespace conf {

struct State {
    int ankMode = 1;          // cleared when qrt.conf sets QRT_ENABLE_ANK to "n"
    int masterAnkMode = 1;    // cleared when the master's text sets it to "N"
    int ankDaemon = 0;
    int ankRegistry = 0;      // ANK_CLUSTER_ID set and no Qrt registry key opened
    int initialised = 0;
    int reading = 0;          // the first initenv_ is reading (the master fetch calls back)
    int initenvCall = 0;
    int enableOnly = 0;
    int confFromMoxAllowed = 1;
    int confDirGiven = 0;
    int ipv6Enabled = 0;
    char* qrtConfPath = nullptr;
    char* ankConfPath = nullptr;
    char* tempDir = nullptr;
};

extern State state;

// The value of name in the first of the tables that holds it with a value.
const char* tableValue(const char* name, const struct config_param* table1, const struct config_param* table2);

}  // namespace conf

#endif
