// The base library's configuration: the process-wide tables and flags,
// initenv_, the cached paths and the small accessors. The readers are in
// confread.cpp, the fetch from the master and the master list in
// confmaster.cpp, the twin reconciliation in confsync.cpp.
#include "ank/base/conf/qrt_env.h"

#include "ank/base/util/baseutil.h"
#include "ank/base/conf/conf_internal.h"
#include "common/net/crv_net.h"
#include "ank/base/util/mbtext.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/log/qrt_log.h"

#include <arpa/inet.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
struct config_param qrtParams[] = {
    {"QRT_CONFDIR", nullptr}, {"QRT_SERVERDIR", nullptr}, {"QRT_MOX_DEBUG", nullptr},
    {"QRT_ZEB_DEBUG", nullptr}, {"QRT_STRIP_DOMAIN", nullptr}, {"QRT_MOX_PORT", nullptr},
    {"QRT_ZEB_PORT", nullptr}, {"QRT_LOG_MASK", nullptr}, {"QRT_SERVER_HOSTS", nullptr},
    {"QRT_AFS_CELLNAME", nullptr}, {"QRT_KRB_SERVICE", nullptr}, {"QRT_KRB_SRVTAB_FILE", nullptr},
    {"QRT_AUTH", nullptr}, {"QRT_USE_HOSTEQUIV", nullptr}, {"QRT_ID_PORT", nullptr},
    {"QRT_DCE_KEYFILE", nullptr}, {"QRT_DCE_PRINCIPAL", nullptr}, {"QRT_ZEB_TIMEOUT", nullptr},
    {"QRT_API_CONNTIMEOUT", nullptr}, {"QRT_API_RECVTIMEOUT", nullptr}, {"QRT_AM_OPTIONS", nullptr},
    {"QRT_TMPDIR", nullptr}, {"QRT_LOGDIR", nullptr}, {"QRT_CLUSTER_ID", nullptr},
    {"QRT_DB_HOST", nullptr}, {"QRT_EVENT_RECEIVER", nullptr}, {"QRT_EVENT_PROGRAM", nullptr},
    {"QRT_SECUREDIR", nullptr}, {"QRT_DHCP_ENV", nullptr}, {"QRT_SYMBOLIC_LINK", nullptr},
    {"QRT_MASTER_LIST", nullptr}, {"QRT_MLS_LOG", nullptr}, {"QRT_ULDB_DOMAIN", nullptr},
    {"QRT_ENABLE_CSA", nullptr}, {"QRT_INTERACTIVE_STDERR", nullptr}, {"QRT_USER_DOMAIN", nullptr},
    {"QRT_LOG_MASK_WIN", nullptr}, {"QRT_USE_JUX", nullptr}, {"QRT_MC_NON_PRIVILEGED_PORTS", nullptr},
    {"QRT_GET_CONF", nullptr}, {"QRT_GETCONF_MAX", nullptr}, {"QRT_SECURE_COMM", nullptr},
    {"QRT_DEBUG_MOX", nullptr}, {"QRT_TIME_MOX", nullptr}, {"QRT_RSH", nullptr},
    {"QRT_STRICT_CHECKING", nullptr}, {"QRT_MC_ALLOW_ADDRESS_MAPPING", nullptr}, {"QRT_HOST_NET_FILTER", nullptr},
    {"QRT_DT_CLUSTER_WINDOW", nullptr}, {"QRT_DT_CLUSTER_EVALUATE_INTERVAL", nullptr},
    {"QRT_NON_PRIVILEGED_PORTS", nullptr}, {"QRT_USE_PWD_WIN", nullptr}, {"QRT_LOGDIR_USE_WIN_REG", nullptr},
    {"QRT_SLURM_TMPDIR", nullptr}, {"QRT_HOST_CACHE_DISABLE", nullptr}, {"QRT_SHIFT_JIS_INPUT", nullptr},
    {"ANK_CONFDIR", nullptr}, {"ANK_SERVERDIR", nullptr}, {"ANK_MOX_DEBUG", nullptr},
    {"ANK_STRIP_DOMAIN", nullptr}, {"ANK_MOX_PORT", nullptr}, {"ANK_LOG_MASK", nullptr},
    {"ANK_MASTER_LIST", nullptr}, {"ANK_MOX_CONNTIMEOUT", nullptr}, {"ANK_MOX_RECVTIMEOUT", nullptr},
    {"ANK_TMPDIR", nullptr}, {"ANK_LOGDIR", nullptr}, {"ANK_CLUSTER_ID", nullptr},
    {"ANK_GET_CONF", nullptr}, {"ANK_GETCONF_MAX", nullptr}, {"ANK_DEBUG_MOX", nullptr},
    {"ANK_TIME_MOX", nullptr}, {"ANK_PREFERRED_IP_MASK", nullptr}, {"ANK_QRT_CONFDIR", nullptr},
    {"ANK_QRT_ENVDIR", nullptr}, {"ANK_HOST_CACHE_DISABLE", nullptr}, {"ANK_RSH", nullptr},
    {"QRT_DUALSTACK_PREFER_IPV6", nullptr}, {"QRT_HOST_CACHE_PTTL", nullptr}, {"QRT_HOST_CACHE_NTTL", nullptr},
    {"ANK_DUALSTACK_PREFER_IPV6", nullptr}, {"ANK_HOST_CACHE_PTTL", nullptr}, {"ANK_HOST_CACHE_NTTL", nullptr},
    {"QRT_LINUX_LEGACY_ACCT", nullptr}, {"ANK_DHCP_ENV", nullptr}, {"ANK_ENABLE_SUPPORT_IPV6", nullptr},
    {"QRT_ENABLE_SUPPORT_IPV6", nullptr}, {"QRT_DT_CLUSTER_DISPATCH_WINDOW_ENH", nullptr},
    {"QRT_ANK_ENVDIR", nullptr}, {"QRT_UNIT_FOR_LIMITS", nullptr}, {"SIMU_LARGE_MEMINFO_FILE", nullptr},
    {"SIMU_LARGE_KUGINFO_MULTIPLIED_BY", nullptr}, {"QRT_GETPASSWD_RETRY_COUNT", nullptr},
    {"ANK_LOGDIR_USE_WIN_REG", nullptr}, {"QRT_LOAD_USER_PROFILE", nullptr}, {"QRT_IO_TIMEOUT", nullptr},
    {"QRT_MOX_API_NTRIES", nullptr}, {"ANK_SIMPLIFIED_WEM", nullptr}, {"QRT_VODI_PORT_RANGE", nullptr},
    {"ANK_PREDEFINED_RESOURCES", nullptr}, {"QRT_ENABLE_ANK", nullptr}, {nullptr, nullptr},
};

struct config_param qrtSudoersParams[] = {
    {"QRT_STARTUP_USERS", nullptr}, {"QRT_STARTUP_PATH", nullptr}, {"QRB_PRE_POST_EXEC_USER", nullptr},
    {"QRT_EEXEC_USER", nullptr}, {"QRT_EAUTH_USER", nullptr}, {"QRT_EAUTH_KEY", nullptr},
    {"QRT_LOAD_PLUGINS", nullptr}, {"QRB_PRE_POST_EXEC_LABEL", nullptr}, {"ANK_STARTUP_USERS", nullptr},
    {"ANK_STARTUP_PATH", nullptr}, {"QRT_AUDIT_ENABLE", nullptr}, {"QRT_AUDIT_DIR", nullptr},
    {"QRT_ANK_ADMIN_USER", nullptr}, {"QRT_ANK_ADMIN_PASSWD", nullptr}, {"ANK_STARTUP_ALTERNATE_PATHS", nullptr},
    {nullptr, nullptr},
};

const char* const ankOnlyParams[] = {
    "ANK_PREDEFINED_RESOURCES", "ANK_WORKDIR", "ANK_DAEMONS_CPUS", "ANK_DEFINE_NCPUS",
    "ANK_SLAVE_CTRL_REMOTE_HOST", "ANK_KUG_SWAP_REPORT", "ANK_DISABLE_UNRESOLVABLE_HOST", nullptr,
};

const char* const qrtRegistryParams[] = {
    "QRT_SERVERDIR", "QRT_BINDIR", "QRT_LIBDIR", "QRT_GLOBAL_ADMIN_GROUP", "QRT_LOCAL_ADMIN_GROUP",
    "QRT_TMPDIR", "QRT_USE_JUX", "QRT_CONFDIR", "QRT_LOGDIR", "ANK_SERVERDIR", "ANK_BINDIR", "ANK_LIBDIR",
    "ANK_TMPDIR", "ANK_LOGDIR", nullptr,
};
}



namespace conf {
State state;
}  // namespace conf

using conf::state;

namespace {

bool startsWithY(const char* text) { return text && (text[0] == 'y' || text[0] == 'Y'); }

const char* param(int position) { return qrtParams[position].paramValue; }

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool hasHostsFile(const char* directory) {
    return directory && *directory && fileExists(std::string(directory) + "/hosts");
}

const char* hostsDirectory() {
    const char* directory = hostsConfDir_();
    if (state.ankMode && directory != param(ANK_CONFDIR_))
        logMessage_(LOG_NOTICE, "initenv_: could not find a hosts file in ANK_CONFDIR, using QRT_CONFDIR.");
    return directory;
}

void logAsIs_(int level, const char* text) {
    if (text) logMessage_(level, "%s", text);
}

// Linux: paths join with "/"; a root that already ends in "/" is not doubled.
std::string joinPath(const char* directory, const char* name) {
    std::string path = directory ? directory : "";
    if (path.empty() || path.back() != '/') path += '/';
    return path + name;
}

// "%s/<name>" from the first candidate folder holding the file, else from
// the system root without a test; cut to 255 characters as the 256-byte
// buffer of the original does.
int cachedConfPath(char*& cache, const std::vector<const char*>& candidates, const char* name, char** path) {
    if (!cache) {
        std::string chosen;
        for (const char* dir : candidates) {
            if (!dir || !*dir) continue;
            std::string candidate = joinPath(dir, name);
            if (fileExists(candidate)) {
                chosen = candidate;
                break;
            }
        }
        if (chosen.empty()) chosen = joinPath(getSystemRoot_(), name);
        if (chosen.size() > 255) chosen.resize(255);
        cache = strdup(chosen.c_str());
        if (!cache) {
            qserrno = 23;
            return -1;
        }
    }
    if (path) *path = cache;
    return 0;
}

bool baseDirectoriesSet() {
    if (isAnkDaemon_()) {
        if (param(ANK_CONFDIR_) && param(ANK_SERVERDIR_)) return true;
        qserrno = 114;
        return false;
    }
    if (param(QRT_CONFDIR_) && param(QRT_SERVERDIR_)) return true;
    qserrno = state.ankRegistry ? 114 : 25;
    return false;
}

void readSudoersFile() {
    const char* secureDir = param(QRT_SECUREDIR_);
    if (!secureDir) return;
    std::string path = std::string(secureDir) + "/qrt.sudoers";
    if (path.size() > 255) path.resize(255);
    readconfenv_(qrtSudoersParams, nullptr, path.c_str());
}

int applyDefaults() {
    if (!param(QRT_KRB_SERVICE_) && !storeParam_("QRT_KRB_SERVICE", "qrtd", qrtParams, 1)) return -1;
    if (!param(QRT_KRB_SRVTAB_FILE_) && !storeParam_("QRT_KRB_SRVTAB_FILE", "/etc/krb-srvtab", qrtParams, 1))
        return -1;
    if (char* hosts = qrtParams[QRT_SERVER_HOSTS_].paramValue)
        for (char* p = hosts; *p; ++p)
            if (*p == '"') *p = ' ';
    return 0;
}

void handOverToNameService() {
    struct nsOptions options = {};
    options.hostsDir = hostsDirectory();
    options.positiveTtl = param(ANK_HOST_CACHE_PTTL_);
    options.negativeTtl = param(ANK_HOST_CACHE_NTTL_);
    options.cacheDisable = param(ANK_HOST_CACHE_DISABLE_);
    options.dhcpEnv = param(ANK_DHCP_ENV_);
    options.stripDomain = param(ANK_STRIP_DOMAIN_);
    options.preferIPv6 = isIPv6Enabled_() ? param(ANK_DUALSTACK_PREFER_IPV6_) : nullptr;
    options.preferredMask = param(ANK_PREFERRED_IP_MASK_);
    options.logFunc = logAsIs_;
    options.debugMask = logclass;
    ns_setOptions_(&options);
}

}  // namespace

extern "C" const char* hostsConfDir_(void) {
    if (state.ankMode && hasHostsFile(param(ANK_CONFDIR_))) return param(ANK_CONFDIR_);
    return param(QRT_CONFDIR_);
}

extern "C" int initenv_(struct config_param* table, const char* directory) {
    if (initWinEnv_() < 0) return -1;
    if (state.initialised) {
        if (!table) return 0;
        state.initenvCall = 1;
        if (readconfenv_(nullptr, table, directory) < 0) return -1;
        return applyEnvOverrides_(table) < 0 ? -1 : 0;
    }
    // The fetch from the master asks the load-information client, which
    // calls initenv_ again: it then sees the table being filled.
    if (state.reading) return 0;
    state.initenvCall = 1;
    state.reading = 1;
    int read = readconfenv_(qrtParams, table, directory);
    state.reading = 0;
    if (read < 0) return -1;
    if (applyEnvOverrides_(qrtParams) < 0) return -1;
    state.initialised = 1;
    bool failed = table && applyEnvOverrides_(table) < 0;

    if (!baseDirectoriesSet()) return -1;
    readSudoersFile();  // its result is not the caller's concern
    if ((state.ankMode ? syncAnkParams_() : syncQrtParams_()) < 0) failed = true;
    if (applyDefaults() < 0) failed = true;
    // The preferred-address masks are parsed by the name service from the
    // text handed to it below.
    if (startsWithY(param(QRT_SHIFT_JIS_INPUT_))) setDbcsMode_(1);
    setIPv6Enabled_(param(ANK_ENABLE_SUPPORT_IPV6_));
    handOverToNameService();
    setUnitForLimits_(param(QRT_UNIT_FOR_LIMITS_));
    return failed ? -1 : 0;
}

extern "C" int isAnkMode_(void) {
    initenv_(nullptr, nullptr);
    return state.ankMode;
}

extern "C" int isAnkDaemon_(void) { return state.ankMode && state.ankDaemon ? 1 : 0; }

extern "C" void setAnkDaemon_(void) { state.ankDaemon = 1; }

extern "C" int isAnkOnlyParam_(const char* name) {
    if (!name) return 0;
    for (const char* const* p = ankOnlyParams; *p; ++p)
        if (std::strcmp(*p, name) == 0) return 1;
    return 0;
}

extern "C" int getQrtConfPath_(const char* directory, char** path) {
    return cachedConfPath(state.qrtConfPath, {std::getenv("QRT_ENVDIR"), directory}, "qrt.conf", path);
}

extern "C" int getAnkConfPath_(const char* directory, char** path) {
    return cachedConfPath(state.ankConfPath,
                          {std::getenv("ANK_ENVDIR"), std::getenv("ANK_CONFDIR"), param(QRT_ANK_ENVDIR_), directory},
                          "ank.conf", path);
}

extern "C" const char* getTempDir_(void) {
    if (state.tempDir) return state.tempDir;
    struct stat st;
    const char* configured = param(QRT_TMPDIR_);
    const char* systemTemp = std::getenv("TMPDIR");
    const char* chosen = "/";
    if (configured && ::stat(configured, &st) == 0 && S_ISDIR(st.st_mode))
        chosen = configured;
    else if (systemTemp && *systemTemp)
        chosen = systemTemp;
    else if (::stat(P_tmpdir, &st) == 0)
        chosen = P_tmpdir;
    state.tempDir = strdup(chosen);
    return state.tempDir ? state.tempDir : chosen;
}

extern "C" const char* getFallbackLogDir_(void) { return getTempDir_(); }

extern "C" int syncParamPair_(char** a, char** b) {
    if (!a || !b) return 0;
    if (*b) {
        char* copy = strdup(*b);
        if (!copy) return -1;
        std::free(*a);
        *a = copy;
    } else if (*a) {
        char* copy = strdup(*a);
        if (!copy) return -1;
        *b = copy;
    }
    return 0;
}

extern "C" int nonPrivilegedPorts(void) {
    static int decided = -1;
    if (decided != -1) return decided;
    const char* wem = param(ANK_SIMPLIFIED_WEM_);
    const char* qrt = param(QRT_NON_PRIVILEGED_PORTS_);
    bool byWem = wem && strcasecmp(wem, "Y") == 0;
    bool byQrt = qrt && strcasecmp(qrt, "Y") == 0;
    decided = byWem || byQrt ? 1 : 0;
    if (byWem || (byQrt && (logclass & LC_COMM)))
        logMessage_(LOG_DEBUG, "nonPrivilegedPorts: QRT will not use privileged ports to communicate");
    return decided;
}

extern "C" int isIPv6Enabled_(void) { return state.ipv6Enabled; }

extern "C" void setIPv6Enabled_(const char* text) {
    state.ipv6Enabled = startsWithY(text) ? 1 : 0;
    crv_enableIPv6(state.ipv6Enabled);
}

extern "C" int getPreferredFamily_(void) {
    bool v4 = crv_isIPv4Available() == 1;
    bool v6 = crv_isIPv6Usable() == 1;
    if (v4 && v6) {
        char** qrt = &qrtParams[QRT_DUALSTACK_PREFER_IPV6_].paramValue;
        char** ank = &qrtParams[ANK_DUALSTACK_PREFER_IPV6_].paramValue;
        if (state.ankMode) syncParamPair_(qrt, ank);
        else syncParamPair_(ank, qrt);
        // The system's family 23 is AF_INET6 here.
        return startsWithY(*ank) ? AF_INET6 : AF_INET;
    }
    if (v4) return AF_INET;
    if (v6) return AF_INET6;
    return -1;
}

extern "C" int getMoxPort_(void) {
    static int port = -1;
    if (port != -1) return port;
    const char* text = param(state.ankMode ? ANK_MOX_PORT_ : QRT_MOX_PORT_);
    int value = text ? std::atoi(text) : 0;
    port = value > 0 && value < 65536 ? htons(static_cast<uint16_t>(value)) : 0;
    return port;
}

extern "C" const char* userDomain_(const char* value) {
    if (value) storeParam_("QRT_USER_DOMAIN", value, qrtParams, 1);
    return param(QRT_USER_DOMAIN_);
}

extern "C" int parseQrbParamFlags_(const char* list) {
    static const struct {
        const char* word;
        int bit;
    } kFlags[] = {
        {"SHORT_PIDLIST", 0x1}, {"SHORT_EVENTFILE", 0x2}, {"TV_SGIPAM", 0x4}, {"CUMULATIVE_RUSAGE", 0x8},
        {"DISP_RES_USAGE_LIMITS", 0x10}, {"RESERVE_BY_STARTTIME", 0x20}, {"BRUN_WITH_TOPOLOGY", 0x40},
        {"QRB_POE_AUTHENTICATION", 0x80}, {"QRB_POE_ALLOCATION", 0x100}, {"TASK_SWAPLIMIT", 0x200},
        {"TASK_MEMLIMIT", 0x400}, {"SCH_SERIAL_JOB_SAME", 0x800}, {"QRB_HCLOSE_BY_ZEB", 0x1000},
        {"PAM_REQUEUE_SELECT_TIMEOUT", 0x2000}, {"PAM_ZEB_PING_ENH", 0x4000},
    };
    int flags = 0;
    if (!list) return 0;
    std::string text = list;
    const char* separators = " \t\n";
    for (char* save = nullptr, *word = strtok_r(&text[0], separators, &save); word;
         word = strtok_r(nullptr, separators, &save))
        for (const auto& f : kFlags)
            if (strcasecmp(word, f.word) == 0) flags |= f.bit;
    return flags;
}

namespace {
std::vector<std::string> g_badNetFilters;
std::vector<bool> g_badNetFilterMissing;
}  // namespace

extern "C" void logBadNetFilterComponent_(const char* component) {
    g_badNetFilters.push_back(component ? component : "");
    g_badNetFilterMissing.push_back(component == nullptr);
}

extern "C" void logBadQrtHostNetFIlters(const char* caller, const char* text) {
    if (g_badNetFilters.empty()) return;
    const char* me = caller ? caller : "logBadQrtHostNetFIlters";
    if (text) logMessage_(LOG_WARNING, "%s: %s", me, text);
    for (size_t i = 0; i < g_badNetFilters.size(); ++i)
        logMessage_(LOG_WARNING, "%s: a component of QRT_HOST_NET_FILTER has an incorrect format, <%s>", me,
                    g_badNetFilterMissing[i] ? "NULL" : g_badNetFilters[i].c_str());
}

extern "C" int getConfFromMox_(void) {
    char** qrt = &qrtParams[QRT_GET_CONF_].paramValue;
    char** ank = &qrtParams[ANK_GET_CONF_].paramValue;
    if (state.ankMode) syncParamPair_(qrt, ank);
    else syncParamPair_(ank, qrt);
    const char* value = state.ankMode ? *ank : *qrt;
    return value && strcasecmp(value, "MOX") == 0 && state.confFromMoxAllowed ? 1 : 0;
}

extern "C" void setConfFromMoxAllowed_(int allowed) { state.confFromMoxAllowed = allowed; }
extern "C" void setInitenvCall_(int on) { state.initenvCall = on; }
extern "C" int isInitenvCall_(void) { return state.initenvCall; }
extern "C" void setEnableAnkOnly_(int on) { state.enableOnly = on; }
extern "C" int isEnableAnkOnly_(void) { return state.enableOnly; }
extern "C" void setConfDirGiven_(int on) { state.confDirGiven = on; }
extern "C" int getConfDirGiven_(void) { return state.confDirGiven; }
