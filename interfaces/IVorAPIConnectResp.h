#ifndef INTERFACES_IVORAPICONNECTRESP_H
#define INTERFACES_IVORAPICONNECTRESP_H

// Director to client: the answers to IVorAPIConnect, on the same channel.
// connectionEstablished repeats the request's contextId and gives the
// connection id, the attributes [session manager URL, authenticated user],
// the token for the session manager and the application profile text
// followed by one NUL; the reconnection answers carry the connection id
// instead of a context and bring no profile. The client binds its receiver
// under the interface name.

#include "RemoteInterface.h"
#include "VorStringVector.h"
#include "WireRecords.h"

#define IVORAPICONNECTRESP_METHODS(METHOD)                                                                 \
    METHOD(connectionEstablished,                                                                          \
           (Text, Text, Asserted<RecordPtr<VorStringVector>>, Asserted<DataBlock>, Asserted<DataBlock>),   \
           "contextId, connectionId, connectionAttrs, token, appProfile")                                  \
    METHOD(connectionFailed, (Text, Asserted<ErrorPtr>), "contextId, errorInfo")                           \
    METHOD(reconnectionEstablished, (Text, Asserted<RecordPtr<VorStringVector>>, Asserted<DataBlock>),     \
           "connectionId, connectionAttrs, token")                                                         \
    METHOD(reconnectionFailed, (Text, Asserted<ErrorPtr>), "connectionId, errorInfo")

CORV_REMOTE_INTERFACE(IVorAPIConnectResp, IVORAPICONNECTRESP_METHODS)

#endif
