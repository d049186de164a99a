#ifndef INTERFACES_IVORORK2APISESSION_H
#define INTERFACES_IVORORK2APISESSION_H

// Session manager to client: the answers of one session, matched by the
// request's contextID, and what the session manager sends on its own:
// taskResult (pushed results of a session created with sendAsap),
// terminate, suspend and resume. returnTaskResult carries the number of
// results of the answer and this one's position, 1 to count.

#include "interfaces/client/OrkFrontEndTypes.h"
#include "interfaces/marshal/RemoteInterface.h"
#include "interfaces/marshal/WireRecords.h"

#define IVORORK2APISESSION_METHODS(METHOD)                                                           \
    METHOD(initFinished, (), "")                                                                     \
    METHOD(taskSubmitted, (Asserted<TextPtr>, ULong), "contextID, taskID")                           \
    METHOD(submitTaskFailed, (Asserted<TextPtr>, Asserted<ErrorPtr>), "contextID, errorInfo")        \
    METHOD(taskPersisted, (Asserted<TextPtr>, ULong), "contextID, taskID")                           \
    METHOD(returnTaskResult, (Asserted<TextPtr>, ULong, ULong, Asserted<RecordPtr<TaskOutput>>),     \
           "contextID, count, index, task")                                                          \
    METHOD(askTaskResultsFailed, (Asserted<TextPtr>, Asserted<ErrorPtr>), "contextID, errorInfo")    \
    METHOD(askTaskResultsNotReady, (Asserted<TextPtr>), "contextID")                                 \
    METHOD(taskResult, (Asserted<RecordPtr<TaskOutput>>), "task")                                    \
    METHOD(terminate, (Asserted<TextPtr>, Asserted<ErrorPtr>), "reason, errorInfo")                  \
    METHOD(returnAttributes, (RecordValue<AttributeList>), "attributes")                             \
    METHOD(suspend, (), "")                                                                          \
    METHOD(resume, (), "")                                                                           \
    METHOD(closeReturn, (), "")                                                                      \
    METHOD(updateResult, (Asserted<TextPtr>, Asserted<RecordPtr<SessionUpdateResult>>), "contextID, result")

CORV_REMOTE_INTERFACE(IVorORK2APISession, IVORORK2APISESSION_METHODS)

#endif
