/*
 * Defines, as one table of rows, the calls that make up the interface IOrkRegister, and hands that
 * table to the macro that builds the interface from it. Most administration requests are answered
 * through one of two rows: a success row, which adds the result to the echoed handle and ids where
 * there is one, or a failure row, which adds an error instead. The prestart and restart answers
 * have a single row each, with the error beside the manager id and no handle or client id. The
 * cleanup answer carries nothing but its list of message blocks, so the receiver gets no id with
 * it.
 */
#ifndef INTERFACES_IORKREGISTER_H
#define INTERFACES_IORKREGISTER_H

// What a session manager says to the director: its registration (repeated
// as the answer to every heartbeat ping), its unregistration, and the
// answers to the director's administration and application-control requests
// of IOrkRegisterResp. An administration answer echoes the request's
// callback handle, client id and manager id. The director binds a stub named
// "IOrkRegister"; the session manager sends through IOrkRegisterClient.
// registerORK stands for registerORKEx with mode 1; the session manager
// always sends registerORKEx with mode 3.

#include "interfaces/director/AppOutput.h"
#include "interfaces/director/IOrkCallBack.h"
#include "interfaces/marshal/RemoteInterface.h"
#include "interfaces/director/TaskTerminateResult.h"
#include "interfaces/marshal/VorMessageBlockVector.h"
#include "interfaces/marshal/VorStringVector.h"
#include "interfaces/marshal/WireRecords.h"

// Each row gives METHOD a call's name, its argument kinds and its argument names. The parentheses
// around the kinds keep their commas from splitting them into several macro arguments. The string
// must name the arguments in the order of the kinds: getTaskInfoResp has five of each. clientId
// and orkId are both Text, so the compiler cannot notice when a caller swaps them. Every row but
// the last ends in a backslash, and a // comment inside the table would swallow the rows after it,
// since lines are joined before comments are removed. A search for RespFailed misses
// terminateTaskRespFail.
#define IORKREGISTER_METHODS(METHOD)                                                                             \
    METHOD(registerORK, (Text, Text, Asserted<RecordPtr<VorStringVector>>), "orkId, orkUrl, orkAttrs")           \
    METHOD(registerORKEx,                                                                                        \
           (Text, Text, Asserted<RecordPtr<VorStringVector>>, ULong),                                            \
           "orkId, orkUrl, orkAttrs, mode")                                                                      \
    METHOD(unregisterORK, (Text), "orkId")                                                                       \
    METHOD(orkStatus, (Text, ULong), "orkId, status")                                                            \
    METHOD(getAppInfoResp,                                                                                       \
           (Asserted<Callback<IOrkCallBack>>, Text, Text, Asserted<RecordPtr<AppOutput>>),                       \
           "orkCallBack, clientId, orkId, appOutput")                                                            \
    METHOD(getAppInfoRespFailed,                                                                                 \
           (Asserted<Callback<IOrkCallBack>>, Text, Text, Asserted<ErrorPtr>),                                   \
           "orkCallBack, clientId, orkId, errorInfo")                                                            \
    METHOD(getSessionInfoResp,                                                                                   \
           (Asserted<Callback<IOrkCallBack>>, Text, Text, ULong, Text),                                          \
           "orkCallBack, clientId, orkId, count, result")                                                        \
    METHOD(getSessionInfoRespFailed,                                                                             \
           (Asserted<Callback<IOrkCallBack>>, Text, Text, Asserted<ErrorPtr>),                                   \
           "orkCallBack, clientId, orkId, errorInfo")                                                            \
    METHOD(getTaskInfoResp,                                                                                      \
           (Asserted<Callback<IOrkCallBack>>, Text, Text, ULong, Text),                                          \
           "orkCallBack, clientId, orkId, count, result")                                                        \
    METHOD(getTaskInfoRespFailed,                                                                                \
           (Asserted<Callback<IOrkCallBack>>, Text, Text, Asserted<ErrorPtr>),                                   \
           "orkCallBack, clientId, orkId, errorInfo")                                                            \
    METHOD(terminateTaskResp,                                                                                    \
           (Asserted<Callback<IOrkCallBack>>, Text, Text, Asserted<RecordPtr<TaskTerminateResultVector>>),       \
           "orkCallBack, clientId, orkId, taskTerminateResult")                                                  \
    METHOD(terminateTaskRespFail,                                                                                \
           (Asserted<Callback<IOrkCallBack>>, Text, Text, Asserted<ErrorPtr>),                                   \
           "orkCallBack, clientId, orkId, ErrorInfo")                                                            \
    METHOD(terminateSessionResp, (Asserted<Callback<IOrkCallBack>>, Text, Text), "orkCallBack, clientId, orkId") \
    METHOD(terminateSessionRespFailed,                                                                           \
           (Asserted<Callback<IOrkCallBack>>, Text, Text, Asserted<ErrorPtr>),                                   \
           "orkCallBack, clientId, orkId, errorInfo")                                                            \
    METHOD(stopSessionResp, (Asserted<Callback<IOrkCallBack>>, Text, Text), "orkCallBack, clientId, orkId")      \
    METHOD(stopSessionRespFailed,                                                                                \
           (Asserted<Callback<IOrkCallBack>>, Text, Text, Asserted<ErrorPtr>),                                   \
           "orkCallBack, clientId, orkId, errorInfo")                                                            \
    METHOD(resumeSessionResp, (Asserted<Callback<IOrkCallBack>>, Text, Text), "orkCallBack, clientId, orkId")    \
    METHOD(resumeSessionRespFailed,                                                                              \
           (Asserted<Callback<IOrkCallBack>>, Text, Text, Asserted<ErrorPtr>),                                   \
           "orkCallBack, clientId, orkId, errorInfo")                                                            \
    METHOD(modSessionResp, (Asserted<Callback<IOrkCallBack>>, Text, Text), "orkCallBack, clientId, orkId")       \
    METHOD(modSessionRespFailed,                                                                                 \
           (Asserted<Callback<IOrkCallBack>>, Text, Text, Asserted<ErrorPtr>),                                   \
           "orkCallBack, clientId, orkId, errorInfo")                                                            \
    METHOD(setLogLevelResp, (Asserted<Callback<IOrkCallBack>>, Text, Text), "orkCallBack, clientId, orkId")      \
    METHOD(setLogLevelRespFailed,                                                                                \
           (Asserted<Callback<IOrkCallBack>>, Text, Text, Asserted<ErrorPtr>),                                   \
           "orkCallBack, clientId, orkId, errorInfo")                                                            \
    METHOD(disableAppResp, (Asserted<Callback<IOrkCallBack>>, Text, Text), "orkCallBack, clientId, orkId")       \
    METHOD(disableAppRespFailed,                                                                                 \
           (Asserted<Callback<IOrkCallBack>>, Text, Text, Asserted<ErrorPtr>),                                   \
           "orkCallBack, clientId, orkId, errorInfo")                                                            \
    METHOD(shutdownAppResp, (Asserted<Callback<IOrkCallBack>>, Text, Text), "orkCallBack, clientId, orkId")      \
    METHOD(shutdownAppRespFailed,                                                                                \
           (Asserted<Callback<IOrkCallBack>>, Text, Text, Asserted<ErrorPtr>),                                   \
           "orkCallBack, clientId, orkId, errorInfo")                                                            \
    METHOD(prestartApplicationResp, (Text, Asserted<ErrorPtr>), "orkId, errorInfo")                              \
    METHOD(restartApplicationResp, (Text, Asserted<ErrorPtr>), "orkId, errorInfo")                               \
    METHOD(cleanupApplicationsResp, (RecordValue<VorMessageBlockVector>), "applications")

// The table is passed by its bare name: a function-like macro without its parentheses is not
// expanded here, so CORV_REMOTE_INTERFACE can apply it to a row macro of its own choosing. The
// rows' types are therefore looked up only where this line expands, which is why the includes have
// to come before it. That matters most for the WireRecord specialisations of AppOutput and
// IOrkCallBack, since C++ requires a specialisation to be declared before the first use that would
// otherwise instantiate the general template. A new record type in a row needs its header included
// above in the same way.
CORV_REMOTE_INTERFACE(IOrkRegister, IORKREGISTER_METHODS)

#endif
