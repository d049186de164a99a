// Host descriptions: qs_gethostinfo and the queries built on it.
#include "common/net/crv_net.h"
#include "ank/base/mox/mox_client.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/conf/qrt_env.h"
#include "ank/base/log/qrt_log.h"
#include "ank/base/qs/qs_cluster.h"
#include "ank/base/qs/qs_internal.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using qsimpl::msgCoder;

namespace {

const int kOpHostInfo = 6;
const int kOpHostFactor = 7;

hostInfo* g_hosts = nullptr;
int g_hostCount = 0;
hostInfoReply* g_reply = nullptr;

char g_hostType[MOX_NAMELEN + 1];
char g_hostModel[MOX_NAMELEN + 1];
float g_ownFactor;
float g_hostFactor;

void freeHostInfos(hostInfo* hosts, int count) {
    if (!hosts) return;
    for (int i = 0; i < count; ++i) {
        std::free(hosts[i].floats);
        std::free(hosts[i].resources);
        std::free(hosts[i].resources2);
    }
    std::free(hosts);
}

// Selected names as an owned list; false when memory ran out.
bool selectNames(int found, char** selected, int32_t* count, char*** list) {
    bool failed = found < 0;
    *count = found > 0 ? found : 0;
    *list = failed ? nullptr : qsimpl::ownedNameList(selected, *count, &failed);
    std::free(selected);
    if (failed) *count = 0;
    return !failed;
}

bool convertHost(const shortHInfo& in, const hostInfoReply& reply, hostInfo& out) {
    const configSection& section = reply.section;
    std::strcpy(out.hostName, in.hostName);
    // The indexes come from the peer: one outside the configured names is
    // the unknown type or model, as 128 and 1026 are.
    std::strcpy(out.hostType, qsimpl::nameOrUnknown(section.typeNames, section.nTypes, in.typeIndex));
    const bool knownModel = in.modelIndex >= 0 && in.modelIndex < section.nModels;
    std::strcpy(out.hostModel, qsimpl::nameOrUnknown(section.modelNames, section.nModels, in.modelIndex));
    out.cpuFactor = knownModel ? section.modelFactors[in.modelIndex] : 1.0f;
    std::strcpy(out.optText, in.optText);
    out.nFloats = reply.nFloats;
    if (reply.nFloats > 0) {
        out.floats = static_cast<float*>(std::malloc(static_cast<size_t>(reply.nFloats) * sizeof(float)));
        if (!out.floats) return false;
        std::memcpy(out.floats, in.floats, static_cast<size_t>(reply.nFloats) * sizeof(float));
    }
    std::memcpy(out.words, in.words, sizeof(out.words));
    const int32_t flags = in.words[0];
    out.kind = static_cast<char>((flags & 0x8) ? 2 : (flags & 0x1));
    out.flag = static_cast<char>((flags & 0x2) ? 0 : 1);
    out.carried[0] = in.carried[0];
    out.carried[1] = in.secondFull;
    out.carried[2] = in.pair[0];
    out.carried[3] = in.pair[1];
    char** selected = nullptr;
    if (in.nBitmap > 0) {
        const int bits = in.nBitmap > INT32_MAX / 32 ? INT32_MAX : in.nBitmap * 32;
        int found = bitsToNames_(&selected, bits, in.bitmap, section.resourceNames, section.nResources);
        if (!selectNames(found, selected, &out.nRes, &out.resources)) return false;
        selected = nullptr;
        found = bitsToNames_(&selected, bits, in.bitmap2, section.resourceNames, section.nResources);
        if (!selectNames(found, selected, &out.nRes2, &out.resources2)) return false;
    } else {
        const int found = maskToNames_(&selected, static_cast<uint32_t>(in.resourceMask), section.resourceNames,
                                       section.nResources);
        if (!selectNames(found, selected, &out.nRes, &out.resources)) return false;
    }
    if (!crv_sockaddrToString(reinterpret_cast<const sockaddr*>(&in.address), out.addrText, sizeof(out.addrText)))
        out.addrText[0] = '\0';
    std::memcpy(out.v18, in.v18, sizeof(out.v18));
    return true;
}

// The one host's record: the one that carries the asked name, else the first.
const hostInfo* oneHost(const char* host) {
    int count = 0;
    char* names[1] = {const_cast<char*>(host)};
    char* mine = nullptr;
    if (!host) {
        if (!(mine = qs_getmyhostname2())) return nullptr;
        names[0] = mine;
    }
    hostInfo* hosts = qs_gethostinfo("-", &count, names, 1, 0);
    if (!hosts || count < 1) {
        if (hosts) qserrno = 46;
        return nullptr;
    }
    for (int i = 0; i < count; ++i)
        if (strcasecmp(hosts[i].hostName, names[0]) == 0) return &hosts[i];
    return &hosts[0];
}

}  // namespace

extern "C" struct hostInfo* qs_gethostinfo(const char* resReq, int* count, char** names, int nNames, int options) {
    if (logclass & LC_TRACE) logMessage_(LOG_DEBUG1, "%s: Entering this routine...", "qs_gethostinfo");
    const char* mine = qs_getmyhostname2();
    if (!mine) return nullptr;
    if (nNames > 0 && !names) {
        qserrno = 3;
        return nullptr;
    }
    std::vector<std::string> wanted{mine};
    for (int i = 0; i < nNames; ++i) {
        if (!names[i]) {
            qserrno = 3;
            return nullptr;
        }
        const int cluster = isClusterName_(names[i]);
        if (cluster < 0) return nullptr;
        if (cluster == 1) {
            wanted.emplace_back(names[i]);
            continue;
        }
        char canonical[MOX_HOSTLEN + 1];
        if (!ns_getHostNameByName_(names[i], canonical, sizeof(canonical))) {
            qserrno = 46;
            return nullptr;
        }
        wanted.emplace_back(canonical);
    }
    std::vector<char*> pointers;
    for (std::string& name : wanted) pointers.push_back(&name[0]);

    hostInfoReq request{};
    request.selection = nNames > 0 ? 1 : 0;
    request.options = options;
    std::strcpy(request.text, " ");
    request.word = 0;
    std::strncpy(request.resReq, resReq ? resReq : " ", MOX_TEXTLEN);
    request.count = static_cast<int32_t>(pointers.size());
    request.names = pointers.data();

    if (!g_reply && !(g_reply = static_cast<hostInfoReply*>(std::calloc(1, sizeof(hostInfoReply))))) {
        qserrno = 23;
        return nullptr;
    }
    if (callMox_(kOpHostInfo, &request, msgCoder<hostInfoReq, xdr_hostInfoReq_>, g_reply,
                 msgCoder<hostInfoReply, xdr_hostInfoReply_>, nullptr, 4, nullptr) < 0)
        return nullptr;
    if (count) *count = g_reply->nHosts;

    const int n = g_reply->nHosts;
    hostInfo* converted =
        n > 0 ? static_cast<hostInfo*>(std::calloc(static_cast<size_t>(n), sizeof(hostInfo))) : nullptr;
    bool ok = n == 0 || converted;
    for (int i = 0; ok && i < n; ++i) ok = convertHost(g_reply->hosts[i], *g_reply, converted[i]);
    if (!ok) {
        // The previous result stays.
        freeHostInfos(converted, n);
        qserrno = 23;
        return nullptr;
    }
    freeHostInfos(g_hosts, g_hostCount);
    g_hosts = converted;
    g_hostCount = n;
    return g_hosts;
}

extern "C" char* qs_gethosttype(const char* host) {
    const hostInfo* info = oneHost(host);
    if (!info) return nullptr;
    std::strcpy(g_hostType, info->hostType);
    return g_hostType;
}

extern "C" char* qs_hostModelOf_(const char* host) {
    const hostInfo* info = oneHost(host);
    if (!info) return nullptr;
    std::strcpy(g_hostModel, info->hostModel);
    return g_hostModel;
}

extern "C" float* qs_ownFactor_(void) {
    const hostInfo* info = oneHost(nullptr);
    if (!info) return nullptr;
    g_ownFactor = info->cpuFactor;
    return &g_ownFactor;
}

extern "C" float* qs_hostFactor_(const char* host) {
    if (!host) return qs_ownFactor_();
    if (initenv_(nullptr, nullptr) < 0) return nullptr;
    char name[MOX_NAMELEN + 1];
    std::strncpy(name, host, MOX_NAMELEN);
    name[MOX_NAMELEN] = '\0';
    stringLen request{name, MOX_NAMELEN};
    float factor = 0.0f;
    const auto requestCoder = [](XDR* xdrs, void* record, QrtHeader*) {
        return xdr_stringLen(xdrs, static_cast<stringLen*>(record));
    };
    const auto replyCoder = [](XDR* xdrs, void* record, QrtHeader*) {
        return xdr_floatBits_(xdrs, static_cast<float*>(record));
    };
    if (callMox_(kOpHostFactor, &request, requestCoder, &factor, replyCoder, nullptr, 0, nullptr) < 0) return nullptr;
    g_hostFactor = factor;
    return &g_hostFactor;
}
