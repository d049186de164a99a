#ifndef INTERFACES_IVORORK2APICONNECTION_H
#define INTERFACES_IVORORK2APICONNECTION_H

// Session manager to client: the answers of one connection and the
// session manager's suspend and resume. The session manager sends them
// through a proxy named as the client's init gave; before init its typed
// sender has no proxy and returns -9. sessionReceiverName is the name of the
// session manager's receiver of the session (IVorAPI2ORKSession).

#include "interfaces/client/OrkFrontEndTypes.h"
#include "interfaces/marshal/RemoteInterface.h"
#include "interfaces/marshal/WireRecords.h"

#define IVORORK2APICONNECTION_METHODS(METHOD)                                                     \
    METHOD(initFinished, (), "")                                                                  \
    METHOD(sessionCreated, (Asserted<TextPtr>, ULong, Text, RecordValue<AttributeList>),          \
           "contextID, sessionId, sessionReceiverName, attributes")                               \
    METHOD(createSessionFailed, (Asserted<TextPtr>, Asserted<ErrorPtr>), "contextID, errorInfo")  \
    METHOD(sessionAttached, (Asserted<TextPtr>, Text), "contextID, sessionReceiverName")          \
    METHOD(attachSessionFailed, (Asserted<TextPtr>, Asserted<ErrorPtr>), "contextID, errorInfo")  \
    METHOD(getSessionsResult, (Asserted<RecordPtr<SessionArray>>), "sessionArray")                \
    METHOD(getSessionsFailed, (Asserted<ErrorPtr>), "errorInfo")                                  \
    METHOD(suspend, (), "")                                                                       \
    METHOD(resume, (), "")                                                                        \
    METHOD(closeReturn, (), "")

CORV_REMOTE_INTERFACE(IVorORK2APIConnection, IVORORK2APICONNECTION_METHODS)

#endif
