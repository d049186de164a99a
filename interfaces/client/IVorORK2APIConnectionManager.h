#ifndef INTERFACES_IVORORK2APICONNECTIONMANAGER_H
#define INTERFACES_IVORORK2APICONNECTIONMANAGER_H

// Session manager to client: the answers to connect and reconnect, matched
// by the conID of the request. The client binds its receiver under the
// interface name; connectionName is the name of the session manager's
// receiver of this connection (IVorAPI2ORKConnection).

#include "interfaces/marshal/RemoteInterface.h"
#include "interfaces/marshal/WireRecords.h"

#define IVORORK2APICONNECTIONMANAGER_METHODS(METHOD)                                      \
    METHOD(connectionEstablished, (Asserted<TextPtr>, Text), "conID, connectionName")     \
    METHOD(connectionFailed, (Asserted<TextPtr>, Asserted<ErrorPtr>), "conID, errorInfo")

CORV_REMOTE_INTERFACE(IVorORK2APIConnectionManager, IVORORK2APICONNECTIONMANAGER_METHODS)

#endif
