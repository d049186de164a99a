// Shared-resource values.
#include "ank/base/mox/mox_client.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/qs/qs_cluster.h"
#include "ank/base/qs/qs_internal.h"

#include <cstdlib>
#include <cstring>

using qsimpl::msgCoder;

namespace {

const int kOpSharedResources = 14;
const size_t kNameLimit = 39;
const size_t kHostLimit = 64;

sharedResourceReply qsSharedG_reply = {0, 0, nullptr};
sharedResourceReq g_request = {0, 0, nullptr, nullptr};

void freeWith(xdrMsgProc_t coder, void* record) {
    XDR freeing;
    xdrmem_create(&freeing, nullptr, 0, XDR_FREE);
    coder(&freeing, record, nullptr);
}

}  // namespace

extern "C" struct sharedResource* qs_sharedresourceinfo(char** names, int* count, const char* host) {
    if (logclass & LC_TRACE) logMessage_(LOG_DEBUG1, "%s: Entering this routine...", "qs_sharedresourceinfo");
    freeWith(msgCoder<sharedResourceReply, xdr_sharedResourceReply_>, &qsSharedG_reply);
    freeWith(msgCoder<sharedResourceReq, xdr_sharedResourceReq_>, &g_request);
    qsSharedG_reply = sharedResourceReply{0, 0, nullptr};
    g_request = sharedResourceReq{0, 0, nullptr, nullptr};
    if (!count || *count < 0 || (!names && *count > 0)) {
        qserrno = 3;
        return nullptr;
    }
    for (int i = 0; i < *count; ++i) {
        if (!names[i] || std::strlen(names[i]) >= kNameLimit) {
            qserrno = 90;
            *count = i;
            return nullptr;
        }
    }
    const int n = *count > 0 ? *count : 1;
    g_request.names = static_cast<char**>(std::calloc(static_cast<size_t>(n), sizeof(char*)));
    if (!g_request.names) {
        qserrno = 23;
        return nullptr;
    }
    g_request.count = n;
    for (int i = 0; i < n; ++i) {
        if (!(g_request.names[i] = strdup(*count > 0 ? names[i] : ""))) {
            qserrno = 23;
            return nullptr;
        }
    }
    char canonical[kHostLimit + 1] = " ";
    if (host) {
        if (std::strlen(host) >= kHostLimit || !ns_getHostNameByName_(host, canonical, sizeof(canonical))) {
            qserrno = 46;
            return nullptr;
        }
    }
    if (!(g_request.host = strdup(canonical))) {
        qserrno = 23;
        return nullptr;
    }
    QrtHeader replyHeader{};
    if (callMox_(kOpSharedResources, &g_request, msgCoder<sharedResourceReq, xdr_sharedResourceReq_>, &qsSharedG_reply,
                 msgCoder<sharedResourceReply, xdr_sharedResourceReply_>, nullptr, 4, &replyHeader) < 0)
        return nullptr;
    *count = qsSharedG_reply.count;
    return qsSharedG_reply.resources;
}
