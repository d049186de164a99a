#ifndef INTERFACES_IORKREGISTERRESP_H
#define INTERFACES_IORKREGISTERRESP_H

// What the director says to a session manager: the answers to its
// registration and unregistration, the heartbeat ping (answered with
// registerORKEx), the administration requests (answered on IOrkRegister with
// the request's callback handle, client id and manager id) and the
// application-control requests. The session manager binds a stub named
// "IOrkRegisterResp" on its channel to the director, so both directions of
// the registration dialogue share one channel; the director sends through
// IOrkRegisterRespClient.

#include "interfaces/director/IOrkCallBack.h"
#include "interfaces/marshal/RemoteInterface.h"
#include "interfaces/marshal/VorMessageBlockVector.h"
#include "interfaces/marshal/WireRecords.h"

#define IORKREGISTERRESP_METHODS(METHOD)                                                                      \
    METHOD(ping, (), "")                                                                                      \
    METHOD(orkRegistered, (Text), "orkId")                                                                    \
    METHOD(orkRegisterFailed, (Text, Asserted<ErrorPtr>), "orkId, errorInfo")                                 \
    METHOD(orkUnregistered, (Text), "orkId")                                                                  \
    METHOD(orkUnregisteredFailed, (Text, Asserted<ErrorPtr>), "orkId, errorInfo")                             \
    METHOD(getAppInfo,                                                                                        \
           (Asserted<Callback<IOrkCallBack>>, Text, Text, Asserted<TextPtr>),                                 \
           "orkCallBack, clientId, orkId, appName")                                                           \
    METHOD(getSessionInfo,                                                                                    \
           (Asserted<Callback<IOrkCallBack>>, Text, Text, Asserted<TextPtr>, ULong),                          \
           "orkCallBack, clientId, orkId, sqlQuery, cap")                                                     \
    METHOD(getTaskInfo,                                                                                       \
           (Asserted<Callback<IOrkCallBack>>, Text, Text, Asserted<TextPtr>, ULong),                          \
           "orkCallBack, clientId, orkId, sqlQuery, cap")                                                     \
    METHOD(terminateTask,                                                                                     \
           (Asserted<TextPtr>, Asserted<Callback<IOrkCallBack>>, Text, Text,                                  \
            Asserted<TextPtr>, ULong, Asserted<RecordPtr<TaskIdList>>, Asserted<TextPtr>, Asserted<TextPtr>), \
           "user, orkCallBack, clientId, orkId, appName, sessionId, taskIds, filter, comment")                \
    METHOD(terminateSession,                                                                                  \
           (Asserted<TextPtr>, Asserted<Callback<IOrkCallBack>>, Text, Text,                                  \
            Asserted<TextPtr>, ULong, Asserted<TextPtr>, Asserted<TextPtr>),                                  \
           "user, orkCallBack, clientId, orkId, appName, sessionId, filter, comment")                         \
    METHOD(stopSession,                                                                                       \
           (Asserted<TextPtr>, Asserted<Callback<IOrkCallBack>>, Text, Text,                                  \
            Asserted<TextPtr>, ULong, Asserted<TextPtr>, Asserted<TextPtr>),                                  \
           "user, orkCallBack, clientId, orkId, appName, sessionId, filter, comment")                         \
    METHOD(resumeSession,                                                                                     \
           (Asserted<TextPtr>, Asserted<Callback<IOrkCallBack>>, Text, Text,                                  \
            Asserted<TextPtr>, ULong, Asserted<TextPtr>, Asserted<TextPtr>),                                  \
           "user, orkCallBack, clientId, orkId, appName, sessionId, filter, comment")                         \
    METHOD(modSession,                                                                                        \
           (Asserted<TextPtr>, Asserted<Callback<IOrkCallBack>>, Text, Text,                                  \
            Asserted<TextPtr>, ULong, Asserted<TextPtr>, Asserted<TextPtr>),                                  \
           "user, orkCallBack, clientId, orkId, appName, sessionId, filter, modStr")                          \
    METHOD(disableApp,                                                                                        \
           (Asserted<Callback<IOrkCallBack>>, Text, Text, Asserted<TextPtr>),                                 \
           "orkCallBack, clientId, orkId, appName")                                                           \
    METHOD(shutdownApp,                                                                                       \
           (Asserted<Callback<IOrkCallBack>>, Text, Text, Asserted<TextPtr>),                                 \
           "orkCallBack, clientId, orkId, appName")                                                           \
    METHOD(setLogLevel,                                                                                       \
           (Asserted<Callback<IOrkCallBack>>, Text, Text, Asserted<TextPtr>, Asserted<TextPtr>, Long),        \
           "callBack, clientId, orkId, appName, loggerName, level")                                           \
    METHOD(syncLogLevel, (Asserted<TextPtr>, Asserted<TextPtr>, Long), "appName, loggerName, level")          \
    METHOD(prestartApplication, (Text, Asserted<DataBlock>), "orkId, appProfile")                             \
    METHOD(restartApplication, (Text, Asserted<DataBlock>), "orkId, appProfile")                              \
    METHOD(cleanupApplications, (RecordValue<VorMessageBlockVector>), "applications")

CORV_REMOTE_INTERFACE(IOrkRegisterResp, IORKREGISTERRESP_METHODS)

#endif
