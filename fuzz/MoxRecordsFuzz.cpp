// The base library's load-information decoders (what the daemons send over
// datagrams and streams): the first byte picks the decoder, the second is
// the version of the message header the record travels in (it gates newer
// items), the rest is the encoding. What a decode made is released as its
// callers release it, by the coder's free mode; a failed decode must leave
// nothing behind (the leak check sees what it kept).
#include "fuzz/FuzzSupport.h"
#include "ank/base/mox/comm_moxbodies.h"
#include "ank/base/mox/mox_records.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Decoder = void (*)(XDR*, QrtHeader*);

void release(XDR* freeing) { xdrmem_create(freeing, nullptr, 0, XDR_FREE); }

// A record that starts empty, as a caller's does (some are large: on the heap).
template <typename T, int (*coder)(XDR*, T*, QrtHeader*)>
void record(XDR* xdrs, QrtHeader* h) {
    auto value = std::make_unique<T>();
    if (!coder(xdrs, value.get(), h)) return;
    XDR freeing;
    release(&freeing);
    coder(&freeing, value.get(), h);
}

// The bodies of the administration requests and replies, coded through void*.
template <typename T, int (*coder)(XDR*, void*, QrtHeader*)>
void body(XDR* xdrs, QrtHeader* h) {
    auto value = std::make_unique<T>();
    if (!coder(xdrs, value.get(), h)) return;
    XDR freeing;
    release(&freeing);
    coder(&freeing, value.get(), h);
}

void header(XDR* xdrs, QrtHeader*) {
    QrtHeader decoded{};
    xdr_msgHeader_(xdrs, &decoded);
}

// A host row read as the host-information reply reads it: its float count
// first; the reply frees its rows whether or not they decoded whole.
void hostRow(XDR* xdrs, QrtHeader* h) {
    int32_t floats = 0;
    if (!xdr_int(xdrs, &floats) || floats < 0 || floats > 4096) return;
    auto host = std::make_unique<shortHInfo>();
    std::vector<float> room(static_cast<size_t>(floats));
    host->floats = room.data();
    xdr_shortHInfo(xdrs, host.get(), h, &floats);
    XDR freeing;
    release(&freeing);
    xdr_shortHInfo(&freeing, host.get(), h, &floats);
}

// A load row read as the load matrix reads it: its column count first; the
// matrix frees its rows whether or not they decoded whole.
void matrixRow(XDR* xdrs, QrtHeader* h) {
    int32_t columns = 0;
    if (!xdr_int(xdrs, &columns)) return;
    auto row = std::make_unique<struct loadRow>();
    xdr_loadRow_(xdrs, row.get(), h, &columns);
    XDR freeing;
    release(&freeing);
    xdr_loadRow_(&freeing, row.get(), h, &columns);
}

// A text of at most as many characters as the caller allows.
void boundedText(XDR* xdrs, QrtHeader* h) {
    moxText text{nullptr, MOX_TEXTLEN};
    if (!xdr_moxText_(xdrs, &text, h)) return;
    XDR freeing;
    release(&freeing);
    xdr_moxText_(&freeing, &text, h);
}

// The order is the seed corpus's: a seed's first byte is its decoder's index.
const std::vector<Decoder>& decoders() {
    static const std::vector<Decoder> all = {
        // 0: the message header of every datagram and stream reply.
        header,
        // 1: host information.
        record<configSection, xdr_configSection_>,
        record<hostInfoReq, xdr_hostInfoReq_>,
        hostRow,
        record<hostInfoReply, xdr_hostInfoReply_>,
        // 5: the cluster's configuration and records.
        record<resourceDef, xdr_resourceDef_>,
        record<clusterConfig, xdr_clusterConfig_>,
        record<masterAddr, xdr_masterAddr_>,
        record<clusterReq, xdr_clusterReq_>,
        record<clusterRec, xdr_clusterRec_>,
        record<clusterRec, xdr_clusterRecExt_>,
        record<clusterReply, xdr_clusterReply_>,
        record<nameList, xdr_nameList_>,
        // 13: shared resources.
        record<sharedResourceReq, xdr_sharedResourceReq_>,
        record<sharedResourceValue, xdr_sharedResourceValue_>,
        record<sharedResource, xdr_sharedResource_>,
        record<sharedResourceReply, xdr_sharedResourceReply_>,
        // 17: the small records.
        record<confEntry, xdr_confEntry_>,
        record<stringList, xdr_stringPairs_>,
        record<stringList, xdr_stringList_>,
        record<keyedPairs, xdr_keyedPairs_>,
        record<char*, xdr_oneString_>,
        record<nameValue, xdr_nameValue_>,
        record<nameValueList, xdr_nameValueList_>,
        record<nameValueList, xdr_textNameValueList_>,
        matrixRow,
        record<loadMatrix, xdr_loadMatrix_>,
        record<userId, xdr_userId_>,
        record<strTwoBlobs, xdr_strTwoBlobs_>,
        record<strTwoBlobsAuth, xdr_strTwoBlobsAuth_>,
        record<wordRecord, xdr_secondWord_>,
        record<twoStrings, xdr_twoStrings_>,
        record<uint16_t, xdr_shortOpq_>,
        record<uint32_t, xdr_longOpq_>,
        // 34: the administration bodies and the master look-up.
        body<masterInfo, xdr_masterInfo_>,
        body<moxPairs, xdr_moxPairs_>,
        body<moxNames, xdr_moxNames_>,
        body<moxNamedPairs, xdr_moxNamedPairs_>,
        body<char*, xdr_moxName_>,
        boundedText,
        body<moxHostList, xdr_shortHInfoReply_>,
    };
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const auto& all = decoders();
    QrtHeader h{};
    h.version = data[1];
    // An exact copy, so a read past the encoding is caught.
    std::vector<char> encoding(data + 2, data + size);
    XDR xdrs;
    xdrmem_create(&xdrs, encoding.data(), static_cast<uint32_t>(encoding.size()), XDR_DECODE);
    all[data[0] % all.size()](&xdrs, &h);
    return 0;
}
