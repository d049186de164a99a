// Least form of the configuration reader: every parameter is the environment
// variable of its name. The full form adds qrt.conf, ank.conf, qrt.sudoers and
// the twin reconciliation in this file, behind the same functions.
#include "qrt_env.h"

#include "baseutil.h"
#include "crv_net.h"
#include "nameservice.h"
#include "qrt_log.h"

#include <strings.h>
#include <sys/stat.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
// Copies settings from the environment into one table and passes them on to name lookup, IPv6 and
// limit handling. initenv_ fills qrtParams once, derives the mode flags and then gives the name
// service its options; isAnkMode_, nonPrivilegedPorts and the IPv6 functions answer from that
// state. Entries are found by position through constants such as ANK_CONFDIR_, so an entry added
// or moved here must match its constant. The entry with a null name ends the scan in
// readEnvironment.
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
}

namespace {

bool g_initialised = false;
bool g_ankMode = false;
bool g_ankDaemon = false;
int g_ipv6Enabled = 0;

// Only the first letter counts: "yes" and "Y" are true; "1", an empty string and null are false.
bool startsWithY(const char* text) { return text && (text[0] == 'y' || text[0] == 'Y'); }

const char* param(int position) { return qrtParams[position].paramValue; }

// Every entry takes a copy of the environment variable of its name.
int readEnvironment(struct config_param* table) {
    for (struct config_param* p = table; p && p->paramName; ++p) {
        const char* value = std::getenv(p->paramName);
        // A variable that is not set leaves the entry as it was, so a default in a caller's table
        // survives.
        if (!value) continue;
        char* copy = strdup(value);
        if (!copy) {
            qserrno = 23;
            return -1;
        }
        // The old value is freed only once the copy exists, so running out of memory keeps it. A
        // value the caller put in its own table must therefore come from malloc or be null.
        std::free(p->paramValue);
        p->paramValue = copy;
    }
    return 0;
}

bool hasHostsFile(const char* directory) {
    if (!directory || !*directory) return false;
    std::string path = std::string(directory) + "/hosts";
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Ank mode takes ANK_CONFDIR only when it holds a hosts file. Otherwise the result is QRT_CONFDIR,
// which is null when that variable is unset.
const char* hostsDirectory() {
    if (!g_ankMode) return param(QRT_CONFDIR_);
    if (hasHostsFile(param(ANK_CONFDIR_))) return param(ANK_CONFDIR_);
    logMessage_(LOG_NOTICE, "initenv_: could not find a hosts file in ANK_CONFDIR, using QRT_CONFDIR.");
    return param(QRT_CONFDIR_);
}

void logAsIs_(int level, const char* text) {
    // The text goes in as an argument, so a percent sign in it is printed and not read as a
    // format.
    if (text) logMessage_(level, "%s", text);
}

}  // namespace

extern "C" int initenv_(struct config_param* table, const char* directory) {
    (void)directory;  // the configuration files come with the full reader
    // Later calls refresh only the caller's table; the mode and the name service options stay as
    // the first call made them.
    if (g_initialised) return table ? readEnvironment(table) : 0;
    if (readEnvironment(qrtParams) < 0) return -1;
    g_initialised = true;
    // A failure here is kept and returned at the end: the process-wide setup still completes, as
    // qrtParams is already filled.
    int result = readEnvironment(table);
    // Being set is enough, even to an empty string: ANK_CONFDIR="" turns ank mode on, and
    // hostsDirectory then falls back to QRT_CONFDIR. The flag must be set before that call.
    g_ankMode = param(ANK_CONFDIR_) != nullptr;

    // Must come before options.preferIPv6 is chosen, which asks isIPv6Enabled_.
    setIPv6Enabled_(param(ANK_ENABLE_SUPPORT_IPV6_));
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
    setUnitForLimits_(param(QRT_UNIT_FOR_LIMITS_));
    return result;
}

extern "C" int isAnkMode_(void) {
    initenv_(nullptr, nullptr);
    return g_ankMode ? 1 : 0;
}

extern "C" int isAnkDaemon_(void) { return isAnkMode_() && g_ankDaemon ? 1 : 0; }

extern "C" void setAnkDaemon_(void) { g_ankDaemon = true; }

// Makes both values of a pair equal, with b winning: "x" and "y" become "y" twice, "x" and null
// become "x" twice, two nulls stay null. The values must come from malloc, and after -1 neither
// has changed.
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
    // The first call fixes the answer for the process, so initenv_ has to run before it: with the
    // parameters still null the answer would stay 0.
    if (decided != -1) return decided;
    const char* wem = param(ANK_SIMPLIFIED_WEM_);
    const char* qrt = param(QRT_NON_PRIVILEGED_PORTS_);
    // The whole value must be Y or y; "yes" does not count here, unlike in startsWithY.
    bool byWem = wem && strcasecmp(wem, "Y") == 0;
    bool byQrt = qrt && strcasecmp(qrt, "Y") == 0;
    decided = byWem || byQrt ? 1 : 0;
    if (byWem || (byQrt && (logclass & LC_COMM)))
        logMessage_(LOG_DEBUG, "nonPrivilegedPorts: QRT will not use privileged ports to communicate");
    return decided;
}

extern "C" int isIPv6Enabled_(void) { return g_ipv6Enabled; }

extern "C" void setIPv6Enabled_(const char* text) {
    g_ipv6Enabled = startsWithY(text) ? 1 : 0;
    crv_enableIPv6(g_ipv6Enabled);
}

// The preference matters only when both families are available: ANK_DUALSTACK_PREFER_IPV6=yes then
// gives AF_INET6, and no setting gives AF_INET. With neither family the result is -1, so check it
// before creating a socket.
extern "C" int getPreferredFamily_(void) {
    bool v4 = crv_isIPv4Available() == 1;
    bool v6 = crv_isIPv6Usable() == 1;
    // The system's family 23 is AF_INET6 here.
    if (v4 && v6) return startsWithY(param(ANK_DUALSTACK_PREFER_IPV6_)) ? AF_INET6 : AF_INET;
    if (v4) return AF_INET;
    if (v6) return AF_INET6;
    return -1;
}

// An empty TMPDIR counts as unset. The result belongs to the environment or is a constant, so
// callers must not free it.
extern "C" const char* getTempDir_(void) {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : P_tmpdir;
}

extern "C" const char* getFallbackLogDir_(void) { return getTempDir_(); }
