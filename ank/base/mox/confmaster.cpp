// The configuration fetched from the master's load-information daemon and
// the list of master candidates.
#include "ank/base/support/qrt_env.h"

#include "ank/base/conf/conf_internal.h"
#include "ank/base/conf/confscan.h"
#include "ank/base/ns/hostfile.h"
#include "ank/base/mox/mox_client.h"
#include "ank/base/mox/mox_records.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/support/qrt_log.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using conf::state;

namespace {

const int kGetConfRequest = 19;
int g_attemptLimit = 6;

void sleepPause(int milliseconds) { usleep(static_cast<useconds_t>(milliseconds) * 1000); }
void (*g_pause)(int) = sleepPause;

bool hasValue(int position) {
    const char* v = qrtParams[position].paramValue;
    return v && *v;
}

int noConfiguration() {
    qserrno = isAnkDaemon_() ? 116 : 109;
    return -1;
}

struct MasterList {
    bool built = false;
    std::vector<char*> names;
    int localCandidate = 0;
};
MasterList g_masters;

}  // namespace

extern "C" void setConfFetchPause_(void (*pause)(int milliseconds)) { g_pause = pause ? pause : sleepPause; }

extern "C" int readmoxconfenv(struct config_param* table1, struct config_param* table2, const char* path) {
    (void)path;
    if (!hasValue(QRT_MASTER_LIST_) && !hasValue(ANK_MASTER_LIST_) && !hasValue(QRT_SERVER_HOSTS_))
        return noConfiguration();
    char** qrtMax = &qrtParams[QRT_GETCONF_MAX_].paramValue;
    char** ankMax = &qrtParams[ANK_GETCONF_MAX_].paramValue;
    if (state.ankMode) syncParamPair_(qrtMax, ankMax);
    else syncParamPair_(ankMax, qrtMax);
    if (*ankMax && std::atoi(*ankMax) > 0) g_attemptLimit = std::atoi(*ankMax);

    char* fileName = const_cast<char*>(state.ankMode ? "ank.conf" : "qrt.conf");
    char* text = nullptr;
    int attempt = 1;
    while (callMox_(kGetConfRequest, &fileName, reinterpret_cast<xdrMsgProc_t>(xdr_oneString_), &text,
                    reinterpret_cast<xdrMsgProc_t>(xdr_oneString_), nullptr, 0, nullptr) < 0) {
        if (attempt >= g_attemptLimit) return noConfiguration();
        if (logclass & (LC_TRACE | LC_COMM))
            logMessage_(LOG_DEBUG, "readmoxconfenv: fails to get conf from master: retry in 10 seconds");
        g_pause(10000);
        ++attempt;
    }
    if (!text || !*text) {
        std::free(text);
        qserrno = 83;
        return -1;
    }

    char* cursor = text;
    int lineCount = 0;
    int failure = 0;
    while (char* line = readNonBlankLineStr_(&cursor, &lineCount, 1)) {
        char* key = nullptr;
        char* value = nullptr;
        if (parseConfLine_(line, &key, &value) < 0) {
            if (!failure) failure = qserrno;
            continue;
        }
        if (std::strcmp(key, "QRT_ENABLE_ANK") == 0 && strcasecmp(value, "N") == 0) state.masterAnkMode = 0;
        // The master's values never replace local ones.
        for (struct config_param* table : {table1, table2})
            if (table && isParamInTable_(key, table) && !storeParam_(key, value, table, 0)) {
                std::free(text);
                return -1;
            }
    }
    std::free(text);
    if (failure) {
        qserrno = failure;
        return -1;
    }
    if (state.ankMode != state.masterAnkMode) {
        logMessage_(LOG_ERR,
                    "readmoxconfenv(): The administrator has %s ANK for this cluster. You cannot %s ANK on a compute "
                    "host only. Modify QRT_ENABLE_ANK in qrt.conf on this host to match what is set on the master "
                    "host for this cluster (QRT_ENABLE_ANK=%s).",
                    state.masterAnkMode ? "enabled" : "disabled", state.ankMode ? "enable" : "disable",
                    state.masterAnkMode ? "Y" : "N");
        return -1;
    }
    return 0;
}

extern "C" int initMasterList_(void) {
    if (g_masters.built) return 0;
    const char* configured = qrtParams[state.ankMode ? ANK_MASTER_LIST_ : QRT_MASTER_LIST_].paramValue;
    if (!configured || !*configured) {
        g_masters.localCandidate = 1;
        g_masters.built = true;
        return 0;
    }
    std::string text = configured;
    for (char& c : text)
        if (c == '"') c = ' ';
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        char official[256];
        if (strcasecmp(word.c_str(), "localhost") == 0 ||
            !ns_getHostNameByName_(word.c_str(), official, sizeof(official)) || masterListIndex_(official) >= 0) {
            qserrno = 15;
            continue;
        }
        char* copy = strdup(official);
        if (!copy) {
            qserrno = 23;
            return -1;
        }
        g_masters.names.push_back(copy);
    }
    const char* local = qs_getmyhostname2();
    if (g_masters.names.empty() || !local) {
        qserrno = 10;
        return -1;
    }
    g_masters.localCandidate = masterListIndex_(local) >= 0 ? 1 : 0;
    g_masters.built = true;
    return 0;
}

extern "C" int masterListIndex_(const char* host) {
    if (!host) return -1;
    for (size_t i = 0; i < g_masters.names.size(); ++i)
        if (g_masters.names[i] && hostNamesMatch_(g_masters.names[i], host)) return static_cast<int>(i);
    return -1;
}

extern "C" const char* masterListHost_(int index) {
    if (index < 0 || index >= masterListCount_()) return nullptr;
    return g_masters.names[index];
}

extern "C" int masterListCount_(void) { return static_cast<int>(g_masters.names.size()); }

extern "C" int isMasterCandidate_(void) { return g_masters.localCandidate; }

extern "C" void freeMasterListEntry_(int index) {
    if (index < 0 || index >= masterListCount_()) return;
    std::free(g_masters.names[index]);
    g_masters.names[index] = nullptr;
}
