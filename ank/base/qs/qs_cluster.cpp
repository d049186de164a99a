// Cluster name, master name, cluster configuration, the list of cluster
// names, the daemon's ISV mode and the cross-system test of the master.
#include "mox_client.h"
#include "nameservice.h"
#include "qrt_env.h"
#include "qrt_log.h"
#include "qs_cluster.h"
#include "qs_internal.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

using qsimpl::msgCoder;

namespace {

char g_clusterName[MOX_NAMELEN] = "";
char g_masterName[MOX_HOSTLEN] = "";

const int kOpClusterName = 4;
const int kOpMaster = 5;
const int kOpConfig = 8;
const int kOpClusterNames = 12;
const int kOpIsvMode = 18;

void traceEntry(int level, const char* me) {
    if (logclass & LC_TRACE) logMessage_(level, "%s: Entering this routine...", me);
}

int stringLenCoder(XDR* xdrs, void* record, QrtHeader*) {
    return xdr_stringLen(xdrs, static_cast<stringLen*>(record));
}

// The master moved (or became known): the client's state follows it.
int takeMaster(const masterAddr& master, char* buffer, int length) {
    addrinfo* list = ns_getAddrinfoByName_(master.hostName);
    const addrinfo* entry = list;
    while (entry && (!entry->ai_addr || entry->ai_addr->sa_family != moxClient_.family)) entry = entry->ai_next;
    const int rc = entry ? moxSetMaster_(entry->ai_addr) : -1;
    ns_freeAddrList_(list);
    if (!entry) qserrno = 46;
    if (rc < 0) return -1;
    std::strncpy(buffer, master.hostName, static_cast<size_t>(length - 1));
    buffer[length - 1] = '\0';
    return 0;
}

// Windows hosts are told by their type names, which start with "NT" on them.
bool startsWithNT(const char* type) { return strncasecmp(type, "NT", 2) == 0; }

nameList g_clusterNames = {0, nullptr};
bool g_clusterNamesLoaded = false;

clusterConfig* g_config = nullptr;
resourceDef** g_selected = nullptr;
char* g_isvMode = nullptr;
int g_crossOs = -1;

}  // namespace

extern "C" int getname_(int opCode, char* buffer, int length) {
    if (initenv_(nullptr, nullptr) < 0) return -1;
    traceEntry(LOG_DEBUG, "getname_");
    if (!buffer || length < 2 || (opCode != kOpClusterName && opCode != kOpMaster)) {
        qserrno = 3;
        return -1;
    }
    if (opCode == kOpClusterName) {
        // The terminator needs the buffer's last byte: the reply may fill
        // length - 1 characters.
        char* text = buffer;
        stringLen reply{text, length - 1};
        buffer[0] = '\0';
        return callMox_(opCode, nullptr, nullptr, &reply, stringLenCoder, nullptr, 2, nullptr) < 0 ? -1 : 0;
    }
    masterAddr master{};
    if (callMox_(opCode, nullptr, nullptr, &master, msgCoder<masterAddr, xdr_masterAddr_>, nullptr, 2, nullptr) < 0)
        return -1;
    return takeMaster(master, buffer, length);
}

extern "C" char* qs_getclustername(void) {
    traceEntry(LOG_DEBUG, "qs_getclustername");
    if (g_clusterName[0]) return g_clusterName;
    if (getname_(kOpClusterName, g_clusterName, sizeof(g_clusterName)) < 0) {
        g_clusterName[0] = '\0';
        return nullptr;
    }
    return g_clusterName;
}

extern "C" char* qs_getmastername(void) {
    traceEntry(LOG_DEBUG, "qs_getmastername");
    // Without waiting for a known master: the listed candidates are asked.
    const int useListed = getMoxUseListedMaster_();
    if (getMoxNoWait_()) setMoxUseListedMaster_(1);
    const int rc = getname_(kOpMaster, g_masterName, sizeof(g_masterName));
    if (getMoxNoWait_()) setMoxUseListedMaster_(useListed);
    return rc < 0 ? nullptr : g_masterName;
}

extern "C" int isClusterName_(const char* name) {
    if (!g_clusterNamesLoaded) {
        nameList list{0, nullptr};
        if (callMox_(kOpClusterNames, nullptr, nullptr, &list, msgCoder<nameList, xdr_nameList_>, nullptr, 0,
                     nullptr) < 0)
            return -1;
        g_clusterNames = list;
        g_clusterNamesLoaded = true;
    }
    if (!name) return 0;
    for (int32_t i = 0; i < g_clusterNames.count; ++i)
        if (g_clusterNames.names[i] && std::strcmp(g_clusterNames.names[i], name) == 0) return 1;
    return 0;
}

extern "C" struct clusterConfig* qs_clusterConfig_(void) {
    if (initenv_(nullptr, nullptr) < 0) return nullptr;
    if (!g_config && !(g_config = static_cast<clusterConfig*>(std::calloc(1, sizeof(clusterConfig))))) {
        qserrno = 23;
        return nullptr;
    }
    if (callMox_(kOpConfig, nullptr, nullptr, g_config, msgCoder<clusterConfig, xdr_clusterConfig_>, nullptr, 4,
                 nullptr) < 0)
        return nullptr;
    return g_config;
}

extern "C" struct resourceDef** qs_selectResources_(struct clusterConfig* config) {
    if (!config && !(config = qs_clusterConfig_())) return nullptr;
    std::free(g_selected);
    g_selected = static_cast<resourceDef**>(
        std::calloc(static_cast<size_t>(config->nResources > 0 ? config->nResources : 0) + 1, sizeof(resourceDef*)));
    if (!g_selected) {
        qserrno = 23;
        return nullptr;
    }
    int count = 0;
    for (int32_t i = 0; i < config->nResources; ++i)
        if ((config->resources[i].flags & 0x6) == 0x6) g_selected[count++] = &config->resources[i];
    return g_selected;
}

extern "C" char* getIsvMode_(void) {
    if (initenv_(nullptr, nullptr) < 0) return nullptr;
    char* mode = nullptr;
    if (callMox_(kOpIsvMode, nullptr, nullptr, &mode, msgCoder<char*, xdr_oneString_>, nullptr, 0, nullptr) < 0)
        return nullptr;
    if (!mode || !*mode) {
        std::free(mode);
        return nullptr;
    }
    std::free(g_isvMode);
    g_isvMode = mode;
    setISVMode(g_isvMode);
    return g_isvMode;
}

extern "C" int isMasterCrossOs_(void) {
    const char* me = "isMasterCrossOs_";
    if (g_crossOs >= 0) return g_crossOs;
    const char* master = qs_getmastername();
    if (!master) {
        logMessage_(LOG_ERR, "%s: %s() failed. %M.", me, "qs_getmastername");
        return 0;
    }
    const std::string masterName = master;
    const char* type = qs_gethosttype(masterName.c_str());
    if (!type) {
        logMessage_(LOG_ERR, "%s: %s() failed. %M.", me, "qs_gethosttype");
        return 0;
    }
    const std::string masterType = type;
    if (!(type = qs_gethosttype(nullptr))) {
        logMessage_(LOG_ERR, "%s: %s() failed. %M.", me, "qs_gethosttype");
        return 0;
    }
    g_crossOs = startsWithNT(masterType.c_str()) != startsWithNT(type) ? 1 : 0;
    return g_crossOs;
}
