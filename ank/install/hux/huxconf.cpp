#include "ank/install/hux/huxconf.h"

#include "ank/base/conf/confscan.h"
#include "ank/base/support/qrt_log.h"

#include <cstdio>
#include <cstdlib>

struct config_param HuxConfTable[HUX_CONF_KEY_COUNT + 1] = {
    {"MEM_HIGH_MARK", nullptr},   {"CPU_HIGH_MARK", nullptr},    {"WEB_PORT", nullptr},
    {"CHECK_INTERVAL", nullptr},  {"LOG_LEVEL", nullptr},        {"EVENT_LEVEL", nullptr},
    {"JAVA_OPTS", nullptr},       {"JAVA_HOME", nullptr},        {"ANK_BINDIR", nullptr},
    {"PERF_CONFDIR", nullptr},    {"GUI_TOP", nullptr},          {"GUI_CONFDIR", nullptr},
    {"GUI_VERSION", nullptr},     {"GUI_LOGDIR", nullptr},       {"CATALINA_TMPDIR", nullptr},
    {"CATALINA_WORKDIR", nullptr}, {"KELO_HOME", nullptr},       {"KELO_LIBDIR", nullptr},
    {"QRT_LIBDIR", nullptr},      {"QRT_ENVDIR", nullptr},       {"PERF_VERSION", nullptr},
    {"QRT_VERSION", nullptr},     {"ANK_VERSION", nullptr},      {"KELO_VERSION", nullptr},
    {nullptr, nullptr}};

const char* huxConfValue(HuxConfKey key) { return HuxConfTable[key].paramValue; }

int readHuxConf(struct config_param* table, const char* path, int* firstBadLine) {
    FILE* file = std::fopen(path, "re");
    if (!file) return -1;
    int lineNumber = 0;
    int badLine = 0;
    int badError = 0;
    while (char* line = readNonBlankLine_(file, &lineNumber, 1)) {
        char* key = nullptr;
        char* value = nullptr;
        if (parseConfLine_(line, &key, &value) < 0) {
            if (badLine == 0) {
                badLine = lineNumber;
                badError = qserrno;
            }
            continue;
        }
        // Keys outside the table are ignored by the store itself.
        if (!putParam_(key, value, table)) {
            std::fclose(file);
            return -1;
        }
    }
    std::fclose(file);
    if (firstBadLine) *firstBadLine = badLine;
    if (badLine != 0) {
        qserrno = badError;
        return -1;
    }
    return 0;
}

void putEnvVar(const char* name, const char* value) {
    if (name && value) setenv(name, value, 1);
}
