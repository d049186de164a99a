#ifndef SERVERS_LUM_IVORAPICONNECTSERVER_H
#define SERVERS_LUM_IVORAPICONNECTSERVER_H

#include "interfaces/client/IVorAPIConnect.h"
#include "interfaces/client/IVorAPIConnectResp.h"
#include "interfaces/marshal/ServerSkeleton.h"

// The skeleton of the director's client connect server on one client
// channel: the stub "IVorAPIConnect" it serves and the IVorAPIConnectResp
// sender that answers on the same channel. connect and reconnect are the
// server's own.
class IVorAPIConnectServer : public corvCDRMarshal::ServerSkeleton<IVorAPIConnect, IVorAPIConnectRespClient> {
public:
    explicit IVorAPIConnectServer(tranzo::Stub* stub)
        : ServerSkeleton(stub, "IVorAPIConnectServer", "lum.orkManager.IVorAPIConnectServer") {}

protected:
    ~IVorAPIConnectServer() override = default;
};

#endif
