// Operations on allocations and containers.
#include "ank/install/hux/rud/rud_op_util.h"
#include "ank/base/proc/sigtable.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace rud_op;

namespace {

// The local number of SIGTERM, shared by every signal without a number of
// its own, and the portable index of SIGTERM.
constexpr int LOCAL_TERM = 11;
constexpr int PORTABLE_TERM = 15;

}  // namespace

extern "C" int rud_alloc(RudHandle* handle, rud_allocreq_t* request, char** allocId) {
    if (!handle || !request || !allocId || !request->consumer) return fail(1);
    if (!request->clientName && !(request->clientName = strdup(""))) return fail(2);
    rud_allocreply_t reply{};
    const int result = call(
        handle, 8, [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_allocreq_(xdrs, request, h) != 0; },
        [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_allocreply_(xdrs, &reply, h) != 0; });
    if (result < 0) return -1;
    *allocId = reply.allocId;
    reply.allocId = nullptr;
    xdr_free_(reinterpret_cast<rudxdrproc_t>(xdr_rud_allocreply_), &reply, nullptr);
    return 0;
}

extern "C" int rud_allocfree(RudHandle* handle, const char* allocId) {
    if (!handle || !allocId) return fail(1);
    return call(handle, 10, [&](XDR* xdrs, PacketHeader*) { return text(xdrs, allocId); }, nullptr, NOT_RESPONDING_25);
}

extern "C" rud_op12entry_t* rud_op12(RudHandle* handle, int32_t* count) {
    if (!handle || !count) {
        fail(1);
        return nullptr;
    }
    rud_op12entry_t* entries = nullptr;
    *count = -1;
    if (call(handle, 12, nullptr, [&](XDR* xdrs, PacketHeader* h) { return decodeOp12Reply_(xdrs, h, &entries, count) != 0; }) < 0) {
        *count = -1;
        return nullptr;
    }
    return entries;
}

extern "C" int rud_startcontainer(RudHandle* handle, rud_startreq_t* request, char** containerId) {
    if (!handle || !request || !containerId || !request->allocId || !request->hostName || !request->spec ||
        !nonEmpty(request->spec->command))
        return fail(1);
    rud_containerSpec_t* spec = request->spec;
    for (const rud_rlimit_t& limit : spec->limits)
        if (limit.soft < -1 || limit.hard < -1) return fail(1);
    if (spec->extraTime < 1 && (spec->extraText || (request->flags & 1))) spec->extraTime = 120;
    rud_startreq_t sent = *request;
    sent.text = const_cast<char*>("");
    sent.dataLength = 0;
    sent.data = nullptr;
    rud_startreq_t* sentPointer = &sent;
    rud_startreply_t* reply = nullptr;
    const int result = call(
        handle, 14, [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_startreq_(xdrs, &sentPointer, h) != 0; },
        [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_startreply_(xdrs, &reply, h) != 0; });
    if (result < 0) return -1;
    *containerId = strdup(reply && reply->containerId ? reply->containerId : "");
    rud_free_startreply(reply);
    return *containerId ? 0 : fail(2);
}

extern "C" int rud_signalcontainer(RudHandle* handle, const rud_signalreq_t* request) {
    if (!handle || !request || !request->containerId) return fail(1);
    rud_signalreq_t sent = *request;
    // The table maps local 11 to the first row holding it (SIGTRAP); 11 is
    // the local number of SIGTERM, so it is sent as SIGTERM's index.
    sent.signal = request->signal == LOCAL_TERM ? PORTABLE_TERM : sigToPortable_(request->signal);
    rud_signalreq_t* sentPointer = &sent;
    rud_text_t* reply = nullptr;
    const int result = call(
        handle, 16, [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_signalreq_(xdrs, &sentPointer, h) != 0; },
        [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_text_(xdrs, &reply, h) != 0; });
    rud_free_text(reply);
    return result;
}

extern "C" int rud_getcontainers(RudHandle* handle, rud_containerinfolist_t* list) {
    if (!handle || !list) return fail(1);
    if (call(handle, 18, nullptr,
             [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_containerinfolist_(xdrs, list, h) != 0; }) < 0)
        return -1;
    // Shorter ids first, ids of equal length in byte order, a missing id first.
    std::sort(list->containers, list->containers + (list->containers ? list->count : 0),
              [](const rud_containerinfo_t& a, const rud_containerinfo_t& b) {
                  if (!a.containerId || !b.containerId) return !a.containerId && b.containerId;
                  const size_t la = std::strlen(a.containerId), lb = std::strlen(b.containerId);
                  return la != lb ? la < lb : std::strcmp(a.containerId, b.containerId) < 0;
              });
    return 0;
}

extern "C" int rud_realloc(RudHandle* handle, rud_reallocreq_t* request) {
    if (!handle || !request) return fail(1);
    if (!request->allocId) return fail(23);
    return call(
        handle, 45, [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_reallocreq_(xdrs, request, h) != 0; }, nullptr,
        NOT_RESPONDING_25);
}

extern "C" int rud_release(RudHandle* handle, const rud_releasereq_t* request) {
    if (!handle || !request) return fail(1);
    if (!request->allocId) return fail(23);
    // Hosts merged: names compared ignoring case, slots added, the first
    // spelling sent.
    std::vector<rud_hostslots_t> merged;
    for (int32_t i = 0; request->hosts && i < request->hostCount; ++i) {
        const rud_hostslots_t& host = request->hosts[i];
        auto same = std::find_if(merged.begin(), merged.end(), [&](const rud_hostslots_t& kept) {
            return kept.hostName && host.hostName && strcasecmp(kept.hostName, host.hostName) == 0;
        });
        if (same != merged.end())
            same->slots += host.slots;
        else
            merged.push_back(host);
    }
    rud_releasereq_t sent = *request;
    sent.hostCount = static_cast<int32_t>(merged.size());
    sent.hosts = merged.empty() ? nullptr : merged.data();
    return call(
        handle, 47, [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_releasereq_(xdrs, &sent, h) != 0; }, nullptr,
        NOT_RESPONDING_25);
}

extern "C" int rud_op100(RudHandle* handle, const char* const* name, rud_allocinfolist_t* list) {
    if (!handle || !name || !list) {
        fail(1);
        return 0;
    }
    if (call(
            handle, 100, [&](XDR* xdrs, PacketHeader*) { return text(xdrs, *name); },
            [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_allocinfolist_(xdrs, list, h) != 0; }) < 0)
        return 0;
    return list->count;
}
