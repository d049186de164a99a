#ifndef INTERFACES_IVORAPICONNECT_H
#define INTERFACES_IVORAPICONNECT_H

// Client to director, on the director's client port: connect asks to be
// connected to an application (contextId is the client's id of this one
// request and comes back with the answer); reconnect asks again for a
// connection the director gave earlier (connectionId). userCredentials is
// the client's credential as its security library made it. The director
// binds a stub named "IVorAPIConnect" on each client channel and answers on
// IVorAPIConnectResp.

#include "interfaces/marshal/RemoteInterface.h"
#include "interfaces/marshal/WireRecords.h"

#define IVORAPICONNECT_METHODS(METHOD)                                                             \
    METHOD(connect, (Text, Text, Asserted<DataBlock>), "contextId, appName, userCredentials")      \
    METHOD(reconnect, (Text, Text, Asserted<DataBlock>), "connectionId, appName, userCredentials")

CORV_REMOTE_INTERFACE(IVorAPIConnect, IVORAPICONNECT_METHODS)

#endif
