#ifndef INTERFACES_IVORAPI2ORKSESSION_H
#define INTERFACES_IVORAPI2ORKSESSION_H

// Client to session manager: the requests of one session, addressed to the
// session's receiver name (a UUID text the session manager reported), so a
// call's type is "<receiver name>::<method>". init names the client's
// receiver of IVorORK2APISession. askTaskResults is answered by count
// returnTaskResult calls numbered 1 to count (or by askTaskResultsNotReady
// or askTaskResultsFailed); confirmTaskResults reports the results taken.
// close with detachOnly 1 or more only detaches this client. The sender
// refuses a null argument (-1, "<name> != 0" logged).

#include "interfaces/client/OrkFrontEndTypes.h"
#include "interfaces/marshal/RemoteInterface.h"
#include "interfaces/marshal/WireRecords.h"

#define IVORAPI2ORKSESSION_METHODS(METHOD)                                          \
    METHOD(init, (Text), "receiverName")                                            \
    METHOD(submitTask, (Asserted<TextPtr>, Asserted<RecordPtr<TaskSubmission>>), "contextID, task") \
    METHOD(askTaskResults, (Asserted<TextPtr>, ULong), "contextID, tasksNumber")    \
    METHOD(confirmTaskResults, (Asserted<RecordPtr<TaskIdList>>), "tasks")          \
    METHOD(signalEndOfInput, (), "")                                                \
    METHOD(getAttributes, (), "")                                                   \
    METHOD(close, (Long), "detachOnly")                                             \
    METHOD(update, (Asserted<TextPtr>, Asserted<RecordPtr<SessionUpdate>>), "contextID, update")

CORV_REMOTE_INTERFACE(IVorAPI2ORKSession, IVORAPI2ORKSESSION_METHODS)

#endif
