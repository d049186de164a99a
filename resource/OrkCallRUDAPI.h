#ifndef RESOURCE_ORKCALLRUDAPI_H
#define RESOURCE_ORKCALLRUDAPI_H

#include "resource/IXrmRes.h"
#include "resource/RUDConsumer.h"
#include "solo/librud/rud.h"

#include <ace/SString.h>

#include <cstdint>
#include <vector>

// The orchestration API call layer: each wrapper builds the record one rud_
// function expects from the manager's values, calls it and returns its
// result unchanged (0 success); after a failure the caller reads the error
// number and rud_strerror at once. The wrappers keep no state and take no
// lock. Memory the API cannot provide raises 0x89008100.

// The orchestration client name of a consumer: the client name alone for an
// empty consumer id, else client name, "_" and consumer id.
ACE_CString rudClientName(const ACE_CString& clientName, const ACE_CString& consumerId);

// 0, or -1 when no handle was returned.
int call_rud_open(rud_handle*& handle);
// -1 for a null handle, else 0.
int call_rud_close(rud_handle* handle);
// Logs on with the service credential of the environment and, on success,
// puts the credential the logon returns back into the environment.
int call_rud_logon(rud_handle* handle);
// Opens a handle, logs on (when asked) and registers the consumer's client
// name with the callback table; the three replies are filled by the
// registration. outcome: 0, -1 no handle, -2 logon failed, -3 refused. The
// handle is given back whenever one was opened.
int call_rud_register(const ACE_CString& clientName, const ACE_CString& consumerId, const ACE_CString& description,
                      rud_allocreply_list* allocReplyList, rud_container_reply* containerReply,
                      rud_reclaim_reply_list* reclaimReplyList, rud_handle*& handle, bool logon, int& outcome,
                      int32_t value, bool useValue);
// Unregisters, logs off and closes the consumer's handle, stopping at the
// first failure.
int call_rud_unregister(const Ref<RUDConsumer>& consumer);
// A requirement "any" (exactly) is sent empty. allocId is left as it was
// when no id comes back.
int call_rud_alloc(rud_handle* handle, ACE_CString& allocId, const ACE_CString& clientName,
                   const ACE_CString& consumerId, int32_t minimum, int32_t maximum, const ACE_CString& requirement,
                   const ACE_CString& resourceGroup, int32_t option);
int call_rud_realloc(rud_handle* handle, const ACE_CString& allocId, int32_t maximum);
int call_rud_allocfree(rud_handle* handle, const ACE_CString& allocId);
// One host entry per host, in key order.
int call_rud_release(rud_handle* handle, const ACE_CString& allocId, const RUDConsumer::HostMap& hosts,
                     int32_t releaseKind);
int call_rud_signalContainer(rud_handle* handle, const char* containerId, int32_t signal);
// Signals the container of the resource (an empty id when it has none).
int call_rud_signalContainer(rud_handle* handle, const Ref<IXrmRes>& resource, int32_t signal);
// rud_containerstate for the resource's container.
int call_rud_containerState(rud_handle* handle, const Ref<IXrmRes>& resource, int32_t& ended, int32_t& exitStatus);

// Starts the command in a container on the resource's slot. An environment
// entry named PATH in any letter case gets ";${ANK_LIBDIR}" appended; without
// one, "PATH=${ANK_LIBDIR}" is added (both unexpanded). On success the
// resource keeps the container id that came back.
int startContainer(rud_handle* handle, const ACE_CString& command, const std::vector<ACE_CString>& environment,
                   const ACE_CString& user, const ACE_CString& workDir, const Ref<IXrmRes>& resource);

// The slot of host hostIndex of a grant, without container; empty for a null reply.
Ref<IXrmRes>& createXrmResource(Ref<IXrmRes>& resource, int32_t hostIndex, const rud_allocreply* reply);
// Reads a host's attributes in order: "type" (a text) sets the OS type,
// "cpuf" (a float) the CPU factor; a later one wins, a value of another
// type than its name calls for is passed over, and what is absent stays.
void readHostAttributes(const rud_host_attributes& attributes, ACE_CString& osType, float& cpuFactor);

namespace resmngr {
// Raises 0x89008100 with the C library's error number.
[[noreturn]] void raiseNoApiMemory(int error, const ACE_CString& location);
}  // namespace resmngr

#endif
