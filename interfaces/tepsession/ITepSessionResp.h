#ifndef INTERFACES_ITEPSESSIONRESP_H
#define INTERFACES_ITEPSESSIONRESP_H

// Instance manager to session manager: Register first, then one result per
// answered ITepSession request, carrying the outcome as an error object (a
// success arrives as null), the serviceId and sessionId of the request, the
// requested data and, where a service can fail, the failure-handling
// decision. Calls travel as "ITepSessionResp::<method>". The sender
// refuses every null pointer argument; an empty taskOutputs arrives as null.
// KeepAliveResult answers a KeepAlive with its number.

#include "interfaces/marshal/RemoteInterface.h"
#include "interfaces/marshal/WireRecords.h"

#define ITEPSESSIONRESP_METHODS(METHOD)                                                              \
    METHOD(Register, (Asserted<TextPtr>, Asserted<TextPtr>, Asserted<RecordPtr<VorVersion>>),        \
           "tepId, tepInfo, version")                                                                \
    METHOD(DeregisterResult, (Asserted<ErrorPtr>), "error")                                          \
    METHOD(AllocateServiceResult,                                                                    \
           (Asserted<ErrorPtr>, Asserted<TextPtr>, Asserted<TextPtr>, Asserted<RecordPtr<VorActionsInfo>>), \
           "error, serviceId, siInfo, actions")                                                      \
    METHOD(DeallocateServiceResult, (Asserted<ErrorPtr>, Asserted<TextPtr>), "error, serviceId")     \
    METHOD(BindServiceResult, (Asserted<ErrorPtr>, Asserted<TextPtr>, ULong, Asserted<RecordPtr<VorActionsInfo>>), \
           "error, serviceId, sessionId, actions")                                                   \
    METHOD(UnbindServiceResult,                                                                      \
           (Asserted<ErrorPtr>, Asserted<TextPtr>, ULong, Asserted<RecordPtr<VorActionsInfo>>),      \
           "error, serviceId, sessionId, actions")                                                   \
    METHOD(EnqueueTaskResult,                                                                        \
           (Asserted<ErrorPtr>, Asserted<TextPtr>, ULong, Asserted<RecordPtr<TaskOutputVector>>,     \
            Asserted<RecordPtr<VorActionsInfo>>),                                                    \
           "error, serviceId, sessionId, taskOutputs, actions")                                      \
    METHOD(DequeueTaskResult, (Asserted<ErrorPtr>, Asserted<TextPtr>, ULong, Asserted<RecordPtr<TaskIdList>>), \
           "error, serviceId, sessionId, taskIds")                                                   \
    METHOD(KillTaskResult, (Asserted<ErrorPtr>, Asserted<TextPtr>, ULong, Asserted<RecordPtr<TaskIdList>>), \
           "error, serviceId, sessionId, taskIds")                                                   \
    METHOD(SuspendTaskResult, (Asserted<ErrorPtr>, Asserted<TextPtr>, ULong, Asserted<RecordPtr<TaskIdList>>), \
           "error, serviceId, sessionId, taskIds")                                                   \
    METHOD(GroupAllocateServiceResult,                                                               \
           (Asserted<ErrorPtr>, Asserted<RecordPtr<AllocResultVector>>, Asserted<RecordPtr<VorActionsInfo>>), \
           "error, allocResultList, actions")                                                        \
    METHOD(UpdateSessionResult, (Asserted<ErrorPtr>, Asserted<TextPtr>, ULong, Asserted<RecordPtr<uint32_t>>), \
           "error, serviceId, sessionId, updateOutput")                                              \
    METHOD(KeepAliveResult, (ULong), "number")

CORV_REMOTE_INTERFACE(ITepSessionResp, ITEPSESSIONRESP_METHODS)

#endif
