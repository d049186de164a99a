#ifndef INTERFACES_ITEPSESSION_H
#define INTERFACES_ITEPSESSION_H

// Session manager to instance manager: allocate, bind, run, kill, suspend
// and release service instances, update a session's common data, set a
// logger's level and deregister. Calls travel as "ITepSession::<method>";
// the instance manager answers on ITepSessionResp, repeating serviceId and
// sessionId (NotifyService and setLogLevel get no answer). An empty
// taskInputs arrives as null. KeepAlive, sent only when the session manager's
// keep-alive is set, is answered at once by KeepAliveResult with its number.

#include "interfaces/marshal/RemoteInterface.h"
#include "interfaces/marshal/WireRecords.h"

#define ITEPSESSION_METHODS(METHOD)                                                                   \
    METHOD(Deregister, (Short), "opCode")                                                             \
    METHOD(AllocateService, (Asserted<TextPtr>, Asserted<TextPtr>, Asserted<TextPtr>, Asserted<TextPtr>), \
           "applicationName, applicationVersion, serviceProfile, resourceType")                       \
    METHOD(DeallocateService, (Asserted<TextPtr>), "serviceId")                                       \
    METHOD(BindService, (Asserted<TextPtr>, ULong, Asserted<DataBlock>), "serviceId, sessionId, commonData") \
    METHOD(UnbindService, (Asserted<TextPtr>, ULong), "serviceId, sessionId")                         \
    METHOD(EnqueueTask, (Asserted<TextPtr>, ULong, Asserted<RecordPtr<TaskInputVector>>),             \
           "serviceId, sessionId, taskInputs")                                                        \
    METHOD(DequeueTask, (Asserted<TextPtr>, ULong, UShort), "serviceId, sessionId, reserved")         \
    METHOD(KillTask, (Asserted<TextPtr>, ULong, ULong), "serviceId, sessionId, taskCleanupPeriod")    \
    METHOD(SuspendTask, (Asserted<TextPtr>, ULong, ULong), "serviceId, sessionId, suspendGracePeriod") \
    METHOD(NotifyService, (Asserted<TextPtr>, ULong, Asserted<TextPtr>), "serviceId, sessionId, notification") \
    METHOD(setLogLevel, (Asserted<TextPtr>, Long), "loggerName, level")                               \
    METHOD(GroupAllocateService,                                                                      \
           (Asserted<RecordPtr<TextTriple>>, Asserted<RecordPtr<TextList>>, Asserted<RecordPtr<TextPairVector>>), \
           "params, serviceList, versionList")                                                        \
    METHOD(UpdateSession, (Asserted<TextPtr>, ULong, Asserted<DataBlock>, Asserted<RecordPtr<uint32_t>>), \
           "serviceId, sessionId, commonData, updateInput")                                           \
    METHOD(KeepAlive, (ULong), "number")

CORV_REMOTE_INTERFACE(ITepSession, ITEPSESSION_METHODS)

#endif
