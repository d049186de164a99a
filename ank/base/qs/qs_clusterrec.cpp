// Cluster records and the cluster administrators.
#include "ank/base/accounts/identity.h"
#include "ank/base/mox/mox_client.h"
#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/qs/qs_cluster.h"
#include "ank/base/qs/qs_internal.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using qsimpl::msgCoder;

namespace {

const int kOpClusterRecords = 9;

clusterInfo* g_clusters = nullptr;
int g_clusterCount = 0;
clusterReply* qsClusterrecG_reply = nullptr;
std::vector<std::string> g_admins;
bool g_adminsLoaded = false;

void freeClusterInfos(clusterInfo* records, int count) {
    if (!records) return;
    for (int i = 0; i < count; ++i) {
        std::free(records[i].adminIds);
        std::free(records[i].admins);
        std::free(records[i].resources);
        std::free(records[i].types);
        std::free(records[i].models);
    }
    std::free(records);
}

// A name list from a bitmap when the record carries one, else from a mask.
bool namesOf(int32_t bits, const uint32_t* bitmap, int32_t mask, const moxName_t* names, int nNames, int32_t* count,
             char*** list) {
    char** selected = nullptr;
    const int found = bits > 0 ? bitsToNames_(&selected, bits, bitmap, names, nNames)
                               : maskToNames_(&selected, static_cast<uint32_t>(mask), names, nNames);
    bool failed = found < 0;
    *count = found > 0 ? found : 0;
    *list = failed ? nullptr : qsimpl::ownedNameList(selected, *count, &failed);
    std::free(selected);
    return !failed;
}

bool convertCluster(const clusterRec& in, const configSection& section, clusterInfo& out) {
    std::strcpy(out.name, in.name);
    std::strcpy(out.hostName, in.hostName);
    std::strcpy(out.thirdName, in.thirdName);
    std::memcpy(out.words, in.words, sizeof(in.words));
    out.words[10] = in.word6;
    std::strcpy(out.text, in.text);
    std::strcpy(out.name2, in.name2);
    std::strcpy(out.name3, in.name3);
    bool failed = false;
    out.nAdmins = in.nAdmins;
    if (in.nAdmins > 0) {
        out.adminIds = static_cast<int32_t*>(std::malloc(static_cast<size_t>(in.nAdmins) * sizeof(int32_t)));
        if (!out.adminIds) return false;
        std::memcpy(out.adminIds, in.adminIds, static_cast<size_t>(in.nAdmins) * sizeof(int32_t));
        out.admins = qsimpl::ownedNameList(in.adminNames, in.nAdmins, &failed);
        if (failed) return false;
    }
    return namesOf(in.nResBits, in.resBits, in.words[CLREC_RESMASK], section.resourceNames, section.nResources,
                   &out.nResources, &out.resources) &&
           namesOf(in.nTypeBits, in.typeBits, in.words[CLREC_TYPEMASK], section.typeNames, section.nTypes,
                   &out.nTypes, &out.types) &&
           namesOf(in.nModelBits, in.modelBits, in.words[CLREC_MODELMASK], section.modelNames, section.nModels,
                   &out.nModels, &out.models);
}

std::string reducedUser(const char* name) {
    const bool withDomain = qrtParams[QRT_USER_DOMAIN_].paramValue != nullptr;
    return withDomain ? stripUserDomain_(name) : name;
}

}  // namespace

extern "C" struct clusterInfo* qs_clusterRecords_(const char* resReq, int* count, char** names, int nNames,
                                                   int options) {
    if (nNames > 0 && !names) {
        qserrno = 3;
        return nullptr;
    }
    if (initenv_(nullptr, nullptr) < 0) return nullptr;
    for (int i = 0; i < nNames; ++i) {
        if (!names[i]) {
            qserrno = 3;
            return nullptr;
        }
        const int cluster = isClusterName_(names[i]);
        if (cluster < 0) return nullptr;
        if (cluster == 0) {
            qserrno = 51;
            return nullptr;
        }
    }
    char empty[1] = "";
    clusterReq request{resReq ? const_cast<char*>(resReq) : empty, nNames > 0 ? nNames : 0, options, names};
    if (!qsClusterrecG_reply && !(qsClusterrecG_reply = static_cast<clusterReply*>(std::calloc(1, sizeof(clusterReply))))) {
        qserrno = 23;
        return nullptr;
    }
    if (callMox_(kOpClusterRecords, &request, msgCoder<clusterReq, xdr_clusterReq_>, qsClusterrecG_reply,
                 msgCoder<clusterReply, xdr_clusterReply_>, nullptr, 4, nullptr) < 0)
        return nullptr;
    if (count) *count = qsClusterrecG_reply->count;

    freeClusterInfos(g_clusters, g_clusterCount);
    g_clusters = nullptr;
    g_clusterCount = 0;
    const int n = qsClusterrecG_reply->count;
    clusterInfo* converted =
        n > 0 ? static_cast<clusterInfo*>(std::calloc(static_cast<size_t>(n), sizeof(clusterInfo))) : nullptr;
    bool ok = n == 0 || converted;
    for (int i = 0; ok && i < n; ++i) ok = convertCluster(qsClusterrecG_reply->records[i], qsClusterrecG_reply->section, converted[i]);
    freeClusterReply_(qsClusterrecG_reply);
    if (!ok) {
        freeClusterInfos(converted, n);
        qserrno = 23;
        return nullptr;
    }
    g_clusters = converted;
    g_clusterCount = n;
    return g_clusters;
}

extern "C" void loadClusterAdmins_(void) {
    int count = 0;
    const clusterInfo* records = qs_clusterRecords_(nullptr, &count, nullptr, 0, 0);
    if (!records || count < 1) return;
    g_admins.clear();
    for (int32_t i = 0; i < records[0].nAdmins; ++i) g_admins.emplace_back(records[0].admins[i]);
    g_adminsLoaded = true;
}

extern "C" int isClusterAdmin_(const char* user) {
    if (!user) return 0;
    if (!g_adminsLoaded) loadClusterAdmins_();
    const std::string wanted = reducedUser(user);
    for (const std::string& admin : g_admins)
        if (strcasecmp(reducedUser(admin.c_str()).c_str(), wanted.c_str()) == 0) return 1;
    return 0;
}
