// The client settings from ank.conf and the environment, and the reading of
// one configuration key.
#include "ank/base/conf/ankconf.h"
#include "ank/base/conf/confscan.h"
#include "ank/install/hux/rud/rud_handle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

enum {
    MASTER_LIST,
    KD_PORT,
    CONNECT_TIMEOUT,
    READ_TIMEOUT,
    KD_TS_PORT,
    TRANSPORT_SECURITY,
    CLIENT_TS_PARAMS,
    MASTER_LIST_WEX,
    KEY_COUNT
};

// The file of the settings: the given path, else ank.conf in ANK_ENVDIR or
// ANK_CONFDIR; empty: the reader's default.
std::string confPath(const char* path) {
    if (path && *path) return std::string(path).substr(0, 1023);
    for (const char* variable : {"ANK_ENVDIR", "ANK_CONFDIR"}) {
        const char* dir = std::getenv(variable);
        if (dir && *dir) return (std::string(dir) + "/ank.conf").substr(0, 1023);
    }
    return std::string();
}

void readKeys(const char* path, config_param* table) {
    const std::string file = confPath(path);
    readAnkConfOverlay_(file.empty() ? nullptr : file.c_str(), table);
}

// A decimal value; false when the text is not one.
bool decimal(const char* text, long* value) {
    if (!text) return false;
    char* end = nullptr;
    *value = std::strtol(text, &end, 10);
    return end != text;
}

int fail(RudConnSettings* settings, int error) {
    std::free(settings->masterList);
    std::free(settings->tsParams);
    std::memset(settings, 0, sizeof(*settings));
    rud_errno = error;
    return -1;
}

}  // namespace

// Fills settings from the configuration; 0, or -1 with 42 or 2.
int rudReadSettings_(const char* path, RudConnSettings* settings) {
    config_param table[KEY_COUNT + 1] = {
        {"ANK_MASTER_LIST", nullptr},    {"ANK_KD_PORT", nullptr},        {"ANK_CONNECT_TIMEOUT", nullptr},
        {"ANK_READ_TIMEOUT", nullptr},   {"ANK_KD_TS_PORT", nullptr},     {"ANK_TRANSPORT_SECURITY", nullptr},
        {"ANK_CLIENT_TS_PARAMS", nullptr}, {"ANK_MASTER_LIST_WEX", nullptr}, {nullptr, nullptr}};
    std::memset(settings, 0, sizeof(*settings));
    readKeys(path, table);
    struct Clear {
        config_param* table;
        ~Clear() { clearKeyTable_(table); }
    } clear{table};

    const char* master = table[MASTER_LIST].paramValue ? table[MASTER_LIST].paramValue : table[MASTER_LIST_WEX].paramValue;
    long port = 0;
    if (!master || !table[KD_PORT].paramValue || !decimal(table[KD_PORT].paramValue, &port) || port <= 0)
        return fail(settings, 42);
    settings->masterList = strdup(master);
    if (!settings->masterList) return fail(settings, 2);
    trimBlanks_(settings->masterList);
    if (!*settings->masterList) return fail(settings, 42);
    settings->port = static_cast<int32_t>(port);

    long value = 0;
    settings->connectTimeout = decimal(table[CONNECT_TIMEOUT].paramValue, &value) && value >= 0 ? value : 5;
    settings->readTimeout = decimal(table[READ_TIMEOUT].paramValue, &value) && value >= 0 ? value : 60;

    if (const char* security = table[TRANSPORT_SECURITY].paramValue) {
        if (strcasecmp(security, "SSL") != 0) return fail(settings, 42);
        long tsPort = 0;
        if (!decimal(table[KD_TS_PORT].paramValue, &tsPort) || tsPort <= 0) return fail(settings, 42);
        settings->ssl = 1;
        settings->port = static_cast<int32_t>(tsPort);
    }
    if (const char* params = table[CLIENT_TS_PARAMS].paramValue) {
        settings->tsParams = strdup(params);
        if (!settings->tsParams) return fail(settings, 2);
    }
    return 0;
}

extern "C" char* rud_getconfparam(const char* name, const char* path) {
    if (!name) {
        rud_errno = 1;
        return nullptr;
    }
    config_param table[2] = {{name, nullptr}, {nullptr, nullptr}};
    readKeys(path, table);
    char* value = table[0].paramValue;
    table[0].paramValue = nullptr;
    if (!value) rud_errno = 48;
    return value;
}

extern "C" void rud_free_string(char** text) {
    if (!text || !*text) return;
    std::free(*text);
    *text = nullptr;
}
