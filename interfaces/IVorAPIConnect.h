#ifndef INTERFACES_IVORAPICONNECT_H
#define INTERFACES_IVORAPICONNECT_H

// Client to director: admission to an application. connect carries the
// client's id of the request (answered with the same contextId on
// IVorAPIConnectResp), reconnect the connection id the director gave
// earlier; both carry the application name and the client's credential as
// its security library produced it (an empty block when it has none). The
// director binds its receiver under the interface name on every client
// channel it accepts.

#include "RemoteInterface.h"
#include "WireRecords.h"

#define IVORAPICONNECT_METHODS(METHOD)                                                         \
    METHOD(connect, (Text, Text, DataBlock), "contextId, appName, userCredentials")            \
    METHOD(reconnect, (Text, Text, DataBlock), "connectionId, appName, userCredentials")

CORV_REMOTE_INTERFACE(IVorAPIConnect, IVORAPICONNECT_METHODS)

#endif
