#ifndef INTERFACES_IVORAPI2ORKCONNECTION_H
#define INTERFACES_IVORAPI2ORKCONNECTION_H

// Client to session manager: the requests of one connection, addressed to
// the receiver name that connectionEstablished reported. init names the
// client's receiver of IVorORK2APIConnection; the other requests are
// answered there (createSession and attachSession by their contextID).
// The sender refuses a null argument (-1, "<name> != 0" logged).

#include "interfaces/client/OrkFrontEndTypes.h"
#include "interfaces/marshal/RemoteInterface.h"
#include "interfaces/marshal/WireRecords.h"

#define IVORAPI2ORKCONNECTION_METHODS(METHOD)                                                       \
    METHOD(init, (Text), "receiverName")                                                            \
    METHOD(createSession, (Asserted<TextPtr>, Asserted<RecordPtr<SessionRequest>>), "contextID, session") \
    METHOD(getSessions, (), "")                                                                     \
    METHOD(attachSession, (Asserted<TextPtr>, ULong, RecordValue<AttributeList>),                   \
           "contextID, sessionId, attributes")                                                      \
    METHOD(close, (), "")

CORV_REMOTE_INTERFACE(IVorAPI2ORKConnection, IVORAPI2ORKCONNECTION_METHODS)

#endif
