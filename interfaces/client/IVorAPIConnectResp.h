#ifndef INTERFACES_IVORAPICONNECTRESP_H
#define INTERFACES_IVORAPICONNECTRESP_H

// Director to client: the answers to IVorAPIConnect. connectionAttrs holds
// the application's session-manager URL and the authenticated user's name,
// in that order; token is the security token the client shows the session
// manager; appProfile is the application profile text and one NUL byte.
// A failure carries the error object. The client binds its receiver under
// the interface name.

#include "interfaces/marshal/RemoteInterface.h"
#include "interfaces/marshal/VorStringVector.h"
#include "interfaces/marshal/WireRecords.h"

#define IVORAPICONNECTRESP_METHODS(METHOD)                                                                    \
    METHOD(connectionEstablished,                                                                             \
           (Text, Text, Asserted<RecordPtr<VorStringVector>>, Asserted<DataBlock>, Asserted<DataBlock>),      \
           "contextId, connectionId, connectionAttrs, token, appProfile")                                     \
    METHOD(connectionFailed, (Text, Asserted<ErrorPtr>), "contextId, errorInfo")                              \
    METHOD(reconnectionEstablished, (Text, Asserted<RecordPtr<VorStringVector>>, Asserted<DataBlock>),        \
           "connectionId, connectionAttrs, token")                                                            \
    METHOD(reconnectionFailed, (Text, Asserted<ErrorPtr>), "connectionId, errorInfo")

CORV_REMOTE_INTERFACE(IVorAPIConnectResp, IVORAPICONNECTRESP_METHODS)

#endif
