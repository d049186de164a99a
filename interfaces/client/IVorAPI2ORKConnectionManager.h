#ifndef INTERFACES_IVORAPI2ORKCONNECTIONMANAGER_H
#define INTERFACES_IVORAPI2ORKCONNECTIONMANAGER_H

// Client to session manager: opening a connection. The session manager
// binds its receiver under the interface name on every channel it accepts
// from a client. connect is answered by connectionEstablished (with the name
// of the connection's receiver) or connectionFailed, both repeating conID; a
// client whose channel broke sends reconnect with the old conID on a new one.
// The session manager refuses a version whose major or minor differs from
// its own. The sender refuses a null argument (-1, "<name> != 0" logged).

#include "interfaces/marshal/RemoteInterface.h"
#include "interfaces/marshal/WireRecords.h"

#define IVORAPI2ORKCONNECTIONMANAGER_METHODS(METHOD)                                      \
    METHOD(connect,                                                                       \
           (Asserted<TextPtr>, Asserted<DataBlock>, Asserted<TextPtr>, Asserted<DataBlock>, \
            Asserted<RecordPtr<VorVersion>>),                                              \
           "conID, token, appName, appProfile, ver")                                      \
    METHOD(reconnect, (Asserted<TextPtr>, Asserted<DataBlock>), "conID, token")

CORV_REMOTE_INTERFACE(IVorAPI2ORKConnectionManager, IVORAPI2ORKCONNECTIONMANAGER_METHODS)

#endif
