// The cluster configuration, the list of cluster names and the cross-system
// test of the master.
#include "ank/base/mox/mox_client.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/qs/qs_cluster.h"
#include "ank/base/qs/qs_internal.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

using qsimpl::msgCoder;

namespace {

// Answers questions about the cluster by asking its daemon through callMox_ and keeping the
// results in process-wide variables. The name list and the cross-system answer are kept once
// obtained, while the configuration is fetched again on each request into the same record. The
// resource selection points into a configuration instead of copying it, so it depends on that
// record staying unchanged. None of this state is locked.
const int kOpConfig = 8;
const int kOpClusterNames = 12;

// Windows hosts are told by their type names, which start with "NT" on them.
bool startsWithNT(const char* type) { return strncasecmp(type, "NT", 2) == 0; }

nameList g_clusterNames = {0, nullptr};
bool g_clusterNamesLoaded = false;

clusterConfig* g_config = nullptr;
resourceDef** g_selected = nullptr;
// -1 means not yet known; 0 and 1 are final answers.
int g_crossOs = -1;

}  // namespace

extern "C" int isClusterName_(const char* name) {
    if (!g_clusterNamesLoaded) {
        // The reply goes into a local list first, so a failed exchange leaves the cache unloaded
        // and the next call asks again.
        nameList list{0, nullptr};
        if (callMox_(kOpClusterNames, nullptr, nullptr, &list, msgCoder<nameList, xdr_nameList_>, nullptr, 0,
                     nullptr) < 0)
            return -1;
        g_clusterNames = list;
        g_clusterNamesLoaded = true;
    }
    // Tested after the fetch, so a null name still loads the list and can return -1.
    if (!name) return 0;
    for (int32_t i = 0; i < g_clusterNames.count; ++i)
        if (g_clusterNames.names[i] && std::strcmp(g_clusterNames.names[i], name) == 0) return 1;
    return 0;
}

extern "C" struct clusterConfig* qs_clusterConfig_(void) {
    if (initenv_(nullptr, nullptr) < 0) return nullptr;
    // The record is allocated once and reused, so every caller holds the same pointer and sees its
    // content change with the next fetch.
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
    // This ends the life of the array handed out by the previous call.
    std::free(g_selected);
    g_selected = static_cast<resourceDef**>(
        std::calloc(static_cast<size_t>(config->nResources > 0 ? config->nResources : 0) + 1, sizeof(resourceDef*)));
    if (!g_selected) {
        qserrno = 23;
        return nullptr;
    }
    int count = 0;
    // Both bits are required: flags 0x7 qualify, 0x2 alone does not.
    for (int32_t i = 0; i < config->nResources; ++i)
        if ((config->resources[i].flags & 0x6) == 0x6) g_selected[count++] = &config->resources[i];
    return g_selected;
}

extern "C" int isMasterCrossOs_(void) {
    const char* me = "isMasterCrossOs_";
    if (g_crossOs >= 0) return g_crossOs;
    const char* master = qs_getmastername();
    if (!master) {
        logMessage_(LOG_ERR, "%s: %s() failed. %M.", me, "qs_getmastername");
        return 0;
    }
    // Copied because the text belongs to the query layer; the type below is copied too, since the
    // second qs_gethosttype call may overwrite it.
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
    // Only a full comparison is stored. The failures above return 0 without caching it, so a later
    // call tries again.
    g_crossOs = startsWithNT(masterType.c_str()) != startsWithNT(type) ? 1 : 0;
    return g_crossOs;
}
