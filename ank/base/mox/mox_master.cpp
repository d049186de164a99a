// The cluster's and the master's names and the cluster's ISV mode from the
// load-information daemon; a master named anew moves the client's master
// state.
#include "ank/base/mox/mox_master.h"

#include "ank/base/mox/mox_client.h"
#include "ank/base/mox/mox_records.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"

#include <netdb.h>

#include <cstdlib>
#include <cstring>

namespace {

char g_clusterName[MOX_NAMELEN] = "";
char g_masterName[MOX_HOSTLEN] = "";

const int kOpClusterName = 4;
const int kOpMaster = 5;
const int kOpIsvMode = 18;

char* g_isvMode = nullptr;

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

int masterAddrCoder(XDR* xdrs, void* record, QrtHeader* header) {
    return xdr_masterAddr_(xdrs, static_cast<masterAddr*>(record), header);
}

int oneStringCoder(XDR* xdrs, void* record, QrtHeader* header) {
    return xdr_oneString_(xdrs, static_cast<char**>(record), header);
}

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
    if (callMox_(opCode, nullptr, nullptr, &master, masterAddrCoder, nullptr, 2, nullptr) < 0)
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

extern "C" char* getIsvMode_(void) {
    if (initenv_(nullptr, nullptr) < 0) return nullptr;
    char* mode = nullptr;
    if (callMox_(kOpIsvMode, nullptr, nullptr, &mode, oneStringCoder, nullptr, 0, nullptr) < 0)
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
