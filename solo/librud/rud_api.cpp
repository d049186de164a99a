// The exported functions that do the library's work: they test their
// arguments, pass the request to the client registry, the registered client
// or the host table, and turn the answer into the result and error number.
#include "solo/librud/ClientMgr.h"
#include "solo/librud/HostMgr.h"
#include "solo/librud/RudApiStub.h"
#include "solo/librud/RudErrno.h"
#include "solo/librud/RudHandle.h"
#include "solo/librud/RudMemory.h"
#include "solo/librud/rud.h"

#include <string>

namespace {

// The result of a call whose answer is an error number.
int answer(int32_t error) {
    rud::setErrno(error);
    return error == rud::RUDE_OK ? 0 : -1;
}

// Runs the call on the registered client of a complete handle, holding a
// reference to it so an unregistration elsewhere does not free it meanwhile.
template <class Call>
int withClient(rud_handle* handle, bool argumentsPresent, Call call) {
    if (!RudApiStub::checkRudHandleStructure(handle) || !argumentsPresent) return answer(rud::RUDE_BAD_ARGS);
    Ref<Client> client;
    if (!ClientMgr::instance()->getClient(handle->registration->name, client))
        return answer(rud::RUDE_UNREGISTERED_CLIENT);
    return answer(call(*client));
}

}  // namespace

extern "C" {

rud_handle* rud_open(int*) {
    rud::setErrno(rud::RUDE_OK);
    return ClientMgr::instance()->openConnection();
}

rud_handle* rud_openbyname(const char*, int) { return rud_open(nullptr); }

void rud_close(rud_handle* handle) { ClientMgr::instance()->closeConnection(handle); }

int rud_register(rud_handle* handle, rud_registration* registration, int32_t* out, void*) {
    if (!handle) return answer(rud::RUDE_BAD_ARGS);
    if (out) *out = 0;
    return answer(ClientMgr::instance()->rud_register(handle, registration));
}

int rud_register2(rud_handle* handle, rud_registration* registration, rud_allocreply_list* allocations,
                  rud_container_reply*, rud_reclaim_reply_list* reclaims) {
    // Nothing is held from an earlier run: no allocation and no reclaim. The
    // container reply is left as the caller made it.
    if (reclaims) *reclaims = rud_reclaim_reply_list{0, nullptr, 0};
    int32_t* allocationCount = allocations ? &allocations->nallocation : nullptr;
    return rud_register(handle, registration, allocationCount, nullptr);
}

int rud_unregister(rud_handle* handle) {
    if (!RudApiStub::checkRudHandleStructure(handle)) return answer(rud::RUDE_BAD_ARGS);
    return answer(ClientMgr::instance()->unregister(handle->registration->name));
}

int rud_locate(rud_handle*, const char* service, rud_clientinfo** info) {
    if (ClientMgr::instance()->locate(service, info) != 0) return answer(rud::RUDE_BAD_ARGS);
    rud::setErrno(rud::RUDE_OK);
    return 1;
}

int rud_alloc(rud_handle* handle, rud_alloc_request* request, char** allocId) {
    return withClient(handle, request && allocId, [&](Client& client) {
        std::string id;
        int32_t result = client.allocateSlots(handle, request->maximum, request->consumer ? request->consumer : "", id);
        if (result == rud::RUDE_OK) *allocId = rud::copyText(id);
        return result;
    });
}

int rud_realloc(rud_handle* handle, rud_realloc_request* request) {
    return withClient(handle, request && request->allocId, [&](Client& client) {
        return client.reallocateSlots(handle, request->allocId, request->maximum);
    });
}

int rud_allocfree(rud_handle* handle, char** allocId) {
    return withClient(handle, allocId && *allocId, [&](Client& client) { return client.freeAllocation(*allocId); });
}

int rud_release(rud_handle* handle, rud_release_request* request) {
    return withClient(handle, request && request->allocId, [&](Client& client) {
        return client.releaseSlots(request->allocId, request->nhosts, request->hosts, request->mode, handle);
    });
}

int rud_startcontainer(rud_handle* handle, rud_container_request* request, char** containerId) {
    bool present = request && request->allocId && request->host && request->spec && request->spec->command &&
                   containerId;
    return withClient(handle, present, [&](Client& client) {
        std::string id;
        int32_t result = client.startContainer(request->allocId, request->host, request->spec->command, id);
        if (result == rud::RUDE_OK) *containerId = rud::copyText(id);
        return result;
    });
}

int rud_signalcontainer(rud_handle* handle, rud_signal_request* request) {
    return withClient(handle, request && request->containerId,
                      [&](Client& client) { return client.stopContainer(request->containerId); });
}

int rud_containerstate(rud_handle* handle, const char* containerId, int32_t* ended, int32_t* exitStatus) {
    return withClient(handle, containerId && ended && exitStatus, [&](Client& client) {
        bool hasEnded = false;
        int32_t status = 0;
        const int32_t result = client.containerState(containerId, hasEnded, status);
        *ended = hasEnded ? 1 : 0;
        *exitStatus = status;
        return result;
    });
}

int rud_getDefinedHostType(rud_handle*, rud_hosttypes* types) {
    ClientMgr::instance();
    return HostMgr::instance()->getDefinedHostType(types);
}

int rud_gethostgroupinfo(rud_handle*, char** groups, void** infos) {
    // The stack's hosts may be asked for before any registration read the file.
    ClientMgr::instance()->readHostsOnce();
    return HostMgr::instance()->getHostGroupInfo(groups, infos);
}

int rud_getHostInfo(rud_handle*, rud_hostinfo_request* request, rud_hostinfo** hosts, char*** names) {
    ClientMgr::instance();
    return HostMgr::instance()->getHostInfo(request, hosts, names);
}

}  // extern "C"
