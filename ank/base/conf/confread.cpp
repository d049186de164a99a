// The configuration readers of initenv_: qrt.conf, ank.conf, qrt.sudoers,
// the two registry keys and the environment, and the line splitter.
#include "ank/base/support/qrt_env.h"

#include "ank/base/conf/conf_internal.h"
#include "ank/base/conf/confscan.h"
#include "ank/base/util/mbtext.h"
#include "ank/base/support/qrt_log.h"
#include "platform/winreg/winreg.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using conf::state;

namespace {

const int kRegistryValueSize = 512;

bool hasPrefix(const char* text, const char* prefix) {
    return prefix && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool isNo(const char* value) { return value && strcasecmp(value, "n") == 0; }

bool anyValueSet(const struct config_param* table) {
    for (const struct config_param* p = table; p && p->paramName; ++p)
        if (p->paramValue) return true;
    return false;
}

// Stores into every table that names the key; false when a copy fails.
bool storeIntoBoth(const char* key, const char* value, struct config_param* t1, struct config_param* t2,
                   int replace) {
    for (struct config_param* table : {t1, t2})
        if (table && isParamInTable_(key, table) && !storeParam_(key, value, table, replace)) return false;
    return true;
}

void dropQrtConfAnkValues(struct config_param* table) {
    for (struct config_param* p = table; p && p->paramName; ++p) {
        if (!hasPrefix(p->paramName, "ANK_") || isAnkOnlyParam_(p->paramName)) continue;
        std::free(p->paramValue);
        p->paramValue = nullptr;
    }
}

char** entryOf(const char* name, struct config_param* table) {
    for (struct config_param* p = table; p && p->paramName; ++p)
        if (std::strcmp(p->paramName, name) == 0) return &p->paramValue;
    return nullptr;
}

// syncParamPair_ over the entries of the two names in one table.
void syncNamed(const char* a, const char* b, struct config_param* table) {
    char** first = entryOf(a, table);
    char** second = entryOf(b, table);
    if (first && second) syncParamPair_(first, second);
}

// Opens "SOFTWARE\Corvane\<product>[\<cluster>]" under the user root when
// allowed and present, else under the machine root.
HKEY openProductKey(const char* product, const char* clusterId, bool userFirst) {
    std::string name = std::string("SOFTWARE\\Corvane\\") + product;
    if (clusterId && *clusterId) name += std::string("\\") + clusterId;
    HKEY key = nullptr;
    if (userFirst && RegOpenKeyEx(HKEY_CURRENT_USER, name.c_str(), &key) == ERROR_SUCCESS) return key;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, name.c_str(), &key) == ERROR_SUCCESS) return key;
    return nullptr;
}

// Each registry name (but skipped) with a text value of more than one byte
// replaces the tables' value.
void storeRegistryNames(HKEY key, const char* skipped, struct config_param* t1, struct config_param* t2) {
    for (const char* const* name = qrtRegistryParams; *name; ++name) {
        if (skipped && std::strcmp(*name, skipped) == 0) continue;
        char buffer[kRegistryValueSize];
        uint32_t type = 0;
        uint32_t size = sizeof(buffer);
        if (RegQueryValueEx(key, *name, &type, reinterpret_cast<uint8_t*>(buffer), &size) != ERROR_SUCCESS) continue;
        if (type != REG_SZ || size <= 1) continue;
        buffer[size - 1] = '\0';
        storeIntoBoth(*name, buffer, t1, t2, 1);
    }
}

void readRegistry(struct config_param* t1, struct config_param* t2) {
    if (state.ankMode) {
        const char* clusterId = conf::tableValue("ANK_CLUSTER_ID", t1, t2);
        if (clusterId) state.ankRegistry = 1;
        for (struct config_param* table : {t1, t2}) {
            syncNamed("QRT_CLUSTER_ID", "ANK_CLUSTER_ID", table);
            if (!conf::tableValue("ANK_LOGDIR_USE_WIN_REG", table, nullptr))
                syncNamed("QRT_LOGDIR_USE_WIN_REG", "ANK_LOGDIR_USE_WIN_REG", table);
        }
        if (HKEY key = openProductKey("Ank", clusterId, true)) {
            bool keepLogDir = isNo(conf::tableValue("ANK_LOGDIR_USE_WIN_REG", t1, t2));
            storeRegistryNames(key, keepLogDir ? "ANK_LOGDIR" : nullptr, t1, t2);
            RegCloseKey(key);
        }
    } else {
        for (struct config_param* table : {t1, t2}) {
            syncNamed("ANK_CLUSTER_ID", "QRT_CLUSTER_ID", table);
            syncNamed("ANK_LOGDIR_USE_WIN_REG", "QRT_LOGDIR_USE_WIN_REG", table);
        }
    }
    if (HKEY key = openProductKey("Qrt", conf::tableValue("ANK_CLUSTER_ID", t1, t2), false)) {
        state.ankRegistry = 0;
        bool keepLogDir = isNo(conf::tableValue("QRT_LOGDIR_USE_WIN_REG", t1, t2));
        storeRegistryNames(key, keepLogDir ? "QRT_LOGDIR" : nullptr, t1, t2);
        RegCloseKey(key);
    }
}

bool isSudoersPath(const char* path) {
    const char* slash = mbStrRChr_(path, '/');
    const char* backslash = mbStrRChr_(path, '\\');
    const char* base = path;
    if (slash && slash + 1 > base) base = slash + 1;
    if (backslash && backslash + 1 > base) base = backslash + 1;
    return std::strcmp(base, "qrt.sudoers") == 0;
}

// Mend: qrt.sudoers holds passwords and keys, so it must be root's and give
// no access to group or others (the original tests only the owner).
// Linux: the administrators' group is root (uid 0).
bool sudoersFileSafe(const char* path) {
    struct stat st;
    if (::stat(path, &st) != 0) {
        qserrno = 93;
        return false;
    }
    if (st.st_uid != 0 || (st.st_mode & 077) != 0) {
        qserrno = 94;
        return false;
    }
    return true;
}

FILE* openConfFile(const char* path, bool sudoers) {
    FILE* file = std::fopen(path, "r");
    if (file) return file;
    // Linux: an unreachable network location shows as these three errors.
    if (errno == ENETUNREACH || errno == EHOSTUNREACH || errno == EHOSTDOWN) {
        if (sudoers)
            logMessage_(LOG_ERR, "%s: The network location cannot be reached: %s", "readfileconfenv", path);
        else
            logMessage_(LOG_ERR, "%s: The network location cannot be reached. <%s>", "readfileconfenv", path);
        qserrno = 108;
    } else {
        qserrno = sudoers ? 93 : 24;
    }
    return nullptr;
}

}  // namespace

namespace conf {

const char* tableValue(const char* name, const struct config_param* table1, const struct config_param* table2) {
    for (const struct config_param* table : {table1, table2})
        for (const struct config_param* p = table; p && p->paramName; ++p)
            if (std::strcmp(p->paramName, name) == 0 && p->paramValue) return p->paramValue;
    return nullptr;
}

}  // namespace conf

extern "C" int isParamInTable_(const char* name, const struct config_param* table) {
    if (!name) return 0;
    for (const struct config_param* p = table; p && p->paramName; ++p)
        if (std::strcmp(p->paramName, name) == 0) return 1;
    return 0;
}

extern "C" int storeParam_(const char* name, const char* value, struct config_param* table, int replace) {
    for (struct config_param* p = table; p && p->paramName; ++p) {
        if (std::strcmp(p->paramName, name) != 0) continue;
        if (p->paramValue && !replace) return 1;
        char* copy = strdup(value ? value : "");
        if (!copy) {
            qserrno = 23;
            return 0;
        }
        std::free(p->paramValue);
        p->paramValue = copy;
    }
    return 1;
}

extern "C" int storeParamReplace_(const char* name, const char* value, struct config_param* table) {
    return storeParam_(name, value, table, 1);
}

extern "C" int putParam_(const char* name, const char* value, struct config_param* table) {
    return storeParamReplace_(name, value, table ? table : qrtParams);
}

extern "C" int parseConfLine_(const char* line, char** key, char** value) {
    static char keyBuffer[4096];
    static char valueBuffer[4096];
    static char lineBuffer[4096];
    if (!line || std::strlen(line) >= 4095) {
        qserrno = 25;
        return -1;
    }
    std::strcpy(lineBuffer, line);
    char* cursor = lineBuffer;
    while (*cursor == ' ' || *cursor == '\t') ++cursor;
    char* wordEnd = cursor + std::strcspn(cursor, " \t\n");
    char* equals = static_cast<char*>(std::memchr(cursor, '=', wordEnd - cursor));
    if (!equals) {
        qserrno = 68;
        return -1;
    }
    std::memcpy(keyBuffer, cursor, equals - cursor);
    keyBuffer[equals - cursor] = '\0';
    cursor = equals + 1;
    if (*cursor == '\0' || *cursor == '\n') {
        valueBuffer[0] = '\0';
    } else {
        if (*cursor == ' ' || *cursor == '\t') {
            qserrno = 68;
            return -1;
        }
        char* word = nextValueQ_(&cursor, '"', '"');
        if (!word) {
            if (qserrno == 0) qserrno = 68;
            return -1;
        }
        std::snprintf(valueBuffer, sizeof(valueBuffer), "%s", word);
    }
    cursor += std::strspn(cursor, " \t\n");
    if (*cursor != '\0') {
        qserrno = 68;
        return -1;
    }
    *key = keyBuffer;
    *value = valueBuffer;
    return 0;
}

extern "C" int readfileconfenv(struct config_param* table1, struct config_param* table2, const char* path,
                               const char* skipPrefix) {
    if (!path) return -1;
    const bool sudoers = isSudoersPath(path);
    if (sudoers && !sudoersFileSafe(path)) return -1;
    FILE* file = openConfFile(path, sudoers);
    if (!file) return -1;
    int lineCount = 0;
    int firstBadLine = 0;
    int firstError = 0;
    while (char* line = readNonBlankLine_(file, &lineCount, 1)) {
        char* key = nullptr;
        char* value = nullptr;
        if (parseConfLine_(line, &key, &value) < 0) {
            if (!firstBadLine) {
                firstBadLine = lineCount;
                firstError = qserrno;
            }
            continue;
        }
        if (skipPrefix && hasPrefix(key, skipPrefix)) continue;
        if (!storeIntoBoth(key, value, table1, table2, 1)) {
            std::fclose(file);
            return -1;
        }
    }
    std::fclose(file);
    if (firstBadLine) {
        qserrno = firstError;
        return -1;
    }
    return 0;
}

extern "C" int readconfenv_(struct config_param* table1, struct config_param* table2, const char* path) {
    const bool fromInitenv = state.initenvCall != 0;
    state.initenvCall = 0;
    if (anyValueSet(table1) || anyValueSet(table2)) {
        if (qserrno != 107) qserrno = 3;
        return -1;
    }
    if (path && isSudoersPath(path)) {
        readfileconfenv(table1, table2, path, "ANK_");
        readRegistry(table1, table2);
        return 0;
    }

    std::string qrtConf;
    if (fromInitenv || !path) {
        char* cached = nullptr;
        if (getQrtConfPath_(path, &cached) < 0) return -1;
        qrtConf = cached;
    } else {
        qrtConf = std::string(path) + "/qrt.conf";
        if (qrtConf.size() > 255) qrtConf.resize(255);
    }
    int result = readfileconfenv(table1, table2, qrtConf.c_str(), nullptr);
    const int readError = qserrno;
    const char* enable = state.enableOnly ? (table1 ? table1[0].paramValue : nullptr)
                                          : qrtParams[QRT_ENABLE_ANK_].paramValue;
    if (isNo(enable)) state.ankMode = 0;
    dropQrtConfAnkValues(table1);
    dropQrtConfAnkValues(table2);
    if (result < 0 && !(isAnkDaemon_() && readError == 24)) {
        qserrno = readError;
        return result;
    }

    if (state.ankMode) {
        std::string ankConf;
        if (isAnkDaemon_() && path && !fromInitenv) {
            ankConf = std::string(path) + "/ank.conf";
            if (ankConf.size() > 255) ankConf.resize(255);
        } else {
            char* cached = nullptr;
            if (getAnkConfPath_(path, &cached) < 0) return -1;
            ankConf = cached;
        }
        if (readfileconfenv(table1, table2, ankConf.c_str(), "QRT_") < 0) {
            if (qserrno == 24) qserrno = 113;
            else if (qserrno == 25) qserrno = 114;
            else if (qserrno == 68) qserrno = 115;
            return -1;
        }
    }

    readRegistry(table1, table2);

    if (getConfFromMox_() == 1 && qrtParams[QRT_SERVER_HOSTS_].paramValue) {
        const char* logDir = std::getenv(isAnkDaemon_() ? "ANK_LOGDIR" : "QRT_LOGDIR");
        static const int kMoxPairs[][2] = {
            {QRT_DEBUG_MOX_, ANK_DEBUG_MOX_}, {QRT_TIME_MOX_, ANK_TIME_MOX_}, {QRT_MOX_DEBUG_, ANK_MOX_DEBUG_}};
        for (const auto& pair : kMoxPairs) {
            char** qrt = &qrtParams[pair[0]].paramValue;
            char** ank = &qrtParams[pair[1]].paramValue;
            if (state.ankMode) syncParamPair_(qrt, ank);
            else syncParamPair_(ank, qrt);
        }
        getLogClass_(qrtParams[ANK_DEBUG_MOX_].paramValue, qrtParams[ANK_TIME_MOX_].paramValue);
        const char* mask = qrtParams[isAnkDaemon_() ? ANK_LOG_MASK_ : QRT_LOG_MASK_].paramValue;
        if (logDir) {
            putParam_(isAnkDaemon_() ? "ANK_LOGDIR" : "QRT_LOGDIR", logDir, nullptr);
            openLog_("mox", logDir, 0, mask);
        } else {
            openLog_("mox", nullptr, 1, mask);
        }
        return readmoxconfenv(table1, table2, path);
    }
    return 0;
}

extern "C" int readregconfenv_(struct config_param* table1, struct config_param* table2, const char* keyName) {
    if (anyValueSet(table1) || anyValueSet(table2)) {
        qserrno = 3;
        return -1;
    }
    HKEY key = nullptr;
    if (!keyName || RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyName, &key) != ERROR_SUCCESS) {
        qserrno = 99;
        return -1;
    }
    int unreadable = 0;
    for (uint32_t index = 0;; ++index) {
        char name[kRegistryValueSize];
        uint32_t nameSize = sizeof(name);
        uint32_t type = 0;
        int32_t rc = RegEnumValue(key, index, name, &nameSize, &type);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        char data[kRegistryValueSize];
        uint32_t size = sizeof(data);
        if (rc != ERROR_SUCCESS || type != REG_SZ ||
            RegQueryValueEx(key, name, &type, reinterpret_cast<uint8_t*>(data), &size) != ERROR_SUCCESS) {
            if (++unreadable > 10) break;
            continue;
        }
        data[size ? size - 1 : 0] = '\0';
        if (isParamInTable_(name, table1) || isParamInTable_(name, table2)) storeIntoBoth(name, data, table1, table2, 1);
    }
    RegCloseKey(key);
    if (unreadable) {
        qserrno = 99;
        return -1;
    }
    return 0;
}

extern "C" int readEnableAnk_(struct config_param* table, const char* path) {
    (void)table;
    struct config_param single[] = {{"QRT_ENABLE_ANK", nullptr}, {nullptr, nullptr}};
    state.enableOnly = 1;
    int result = readconfenv_(single, nullptr, path);
    state.enableOnly = 0;
    std::free(single[0].paramValue);
    return result;
}

extern "C" int applyEnvOverrides_(struct config_param* table) {
    for (struct config_param* p = table; p && p->paramName; ++p) {
        if (!state.ankMode && hasPrefix(p->paramName, "ANK_")) continue;
        const char* value = std::getenv(p->paramName);
        if (!value) continue;
        char* copy = strdup(value);
        if (!copy) {
            qserrno = 23;
            return -1;
        }
        std::free(p->paramValue);
        p->paramValue = copy;
    }
    return 0;
}
