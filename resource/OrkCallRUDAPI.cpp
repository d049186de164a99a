#include "resource/OrkCallRUDAPI.h"

#include "resource/OrkRUDResManager.h"
#include "resource/ProcessEnvironment.h"
#include "resource/ResourceErrors.h"
#include "base/TextUtil.h"
#include "base/VorException.h"

#include <cerrno>
#include <cstring>

namespace {
const char* const CREDENTIAL_VARIABLE = "ANK_SERVICE_CREDENTIAL";

char* borrowed(const ACE_CString& text) { return const_cast<char*>(text.c_str()); }
}  // namespace

namespace resmngr {
void raiseNoApiMemory(int error, const ACE_CString& location) {
    vor::throwError(RES_NO_API_MEMORY, ACE_CString(), location, vor::ArgList{toString(error)});
}
}  // namespace resmngr

ACE_CString rudClientName(const ACE_CString& clientName, const ACE_CString& consumerId) {
    if (consumerId.length() == 0) return clientName;
    return clientName + "_" + consumerId;
}

int call_rud_open(rud_handle*& handle) {
    int options[2] = {0, 0};
    handle = rud_open(options);
    return handle ? 0 : -1;
}

int call_rud_close(rud_handle* handle) {
    if (!handle) return -1;
    rud_close(handle);
    return 0;
}

int call_rud_logon(rud_handle* handle) {
    const ACE_CString credential = resmngr::getEnvironment(CREDENTIAL_VARIABLE);
    char* buffer = static_cast<char*>(rud_malloc(credential.length() + 1));
    if (!buffer) resmngr::raiseNoApiMemory(errno, VOR_LOCATION);
    std::memcpy(buffer, credential.c_str(), credential.length() + 1);
    // The library may replace the buffer by the credential it issues.
    int result = rud_logon(handle, nullptr, nullptr, &buffer);
    if (result == 0) resmngr::setEnvironment(CREDENTIAL_VARIABLE, buffer ? buffer : "");
    rud_free_string(&buffer);
    return result;
}

int call_rud_register(const ACE_CString& clientName, const ACE_CString& consumerId, const ACE_CString& description,
                      rud_allocreply_list* allocReplyList, rud_container_reply* containerReply,
                      rud_reclaim_reply_list* reclaimReplyList, rud_handle*& handle, bool logon, int& outcome,
                      int32_t value, bool useValue) {
    outcome = 0;
    const ACE_CString name = rudClientName(clientName, consumerId);
    // The library keeps its own copy of what it needs of both records.
    rud_callbacks callbacks = {&RUDResManager::addResource,    &RUDResManager::reclaimForce,
                               &RUDResManager::containerStateChg, &RUDResManager::hostStateChange,
                               &RUDResManager::connectionLost, &RUDResManager::connectionOk,
                               &RUDResManager::connectionFailed};
    rud_registration registration = {};
    registration.name = borrowed(name);
    registration.description = borrowed(description);
    registration.callbacks = &callbacks;
    registration.flags = useValue ? 6 : 4;
    registration.value = useValue ? value : 0;

    int result = call_rud_open(handle);
    if (result != 0) {
        outcome = -1;
        return result;
    }
    if (logon) {
        result = call_rud_logon(handle);
        if (result != 0) {
            outcome = -2;
            return result;
        }
    }
    result = rud_register2(handle, &registration, allocReplyList, containerReply, reclaimReplyList);
    if (result != 0) outcome = -3;
    return result;
}

int call_rud_unregister(const Ref<RUDConsumer>& consumer) {
    rud_handle* handle = consumer->getRUDHandle();
    int result = rud_unregister(handle);
    if (result == 0) result = rud_logoff(handle);
    if (result == 0) rud_close(handle);
    return result;
}

int call_rud_alloc(rud_handle* handle, ACE_CString& allocId, const ACE_CString& clientName,
                   const ACE_CString& consumerId, int32_t minimum, int32_t maximum, const ACE_CString& requirement,
                   const ACE_CString& resourceGroup, int32_t option) {
    const ACE_CString name = rudClientName(clientName, consumerId);
    const ACE_CString sentRequirement = requirement == "any" ? ACE_CString() : requirement;
    rud_alloc_request request = {};
    request.client = borrowed(name);
    request.consumer = borrowed(consumerId);
    request.resourceGroup = borrowed(resourceGroup);
    request.requirement = borrowed(sentRequirement);
    request.minimum = minimum;
    request.maximum = maximum;
    request.option = option;
    char* id = nullptr;
    int result = rud_alloc(handle, &request, &id);
    if (result != 0) return result;
    if (id) {
        allocId = id;
        rud_free_string(&id);
    }
    return 0;
}

int call_rud_realloc(rud_handle* handle, const ACE_CString& allocId, int32_t maximum) {
    rud_realloc_request request = {};
    request.allocId = borrowed(allocId);
    request.maximum = maximum;
    return rud_realloc(handle, &request);
}

int call_rud_allocfree(rud_handle* handle, const ACE_CString& allocId) {
    char* id = borrowed(allocId);
    return rud_allocfree(handle, &id);
}

int call_rud_release(rud_handle* handle, const ACE_CString& allocId, const RUDConsumer::HostMap& hosts,
                     int32_t releaseKind) {
    std::vector<rud_host_slots> entries;
    for (const auto& host : hosts) entries.push_back(rud_host_slots{borrowed(host.first), host.second});
    rud_release_request request = {};
    request.allocId = borrowed(allocId);
    request.nhosts = static_cast<int32_t>(entries.size());
    request.hosts = entries.empty() ? nullptr : entries.data();
    request.mode = releaseKind;
    return rud_release(handle, &request);
}

int call_rud_signalContainer(rud_handle* handle, const char* containerId, int32_t signal) {
    rud_signal_request request = {};
    request.containerId = const_cast<char*>(containerId);
    request.signal = signal;
    return rud_signalcontainer(handle, &request);
}

int call_rud_signalContainer(rud_handle* handle, const Ref<IXrmRes>& resource, int32_t signal) {
    const ACE_CString containerId = resource->getContainerId();
    return call_rud_signalContainer(handle, containerId.c_str(), signal);
}

int call_rud_containerState(rud_handle* handle, const Ref<IXrmRes>& resource, int32_t& ended, int32_t& exitStatus) {
    const ACE_CString containerId = resource->getContainerId();
    return rud_containerstate(handle, containerId.c_str(), &ended, &exitStatus);
}
