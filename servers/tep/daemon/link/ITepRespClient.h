#ifndef SERVERS_TEP_DAEMON_ITEPRESPCLIENT_H
#define SERVERS_TEP_DAEMON_ITEPRESPCLIENT_H

#include "interfaces/tepsession/ITepSessionResp.h"

#include <cstdint>

// The instance manager's one sender of answers to its session manager. A
// call that the proxy took but that then failed means the link is lost: the
// failure is logged (0x8a009c83, the call's name and the result) and the
// instance manager shuts down with the result as its exit code. Every call
// is deleted once its send has completed.
namespace tep {

class ServiceManager;

class ITepRespClient : public ITepSessionRespClient {
public:
    // manager: shut down when a result cannot be sent; it outlives the client.
    ITepRespClient(tranzo::Proxy* proxy, ServiceManager& manager) : ITepSessionRespClient(proxy), manager_(manager) {}

    void notify(tranzo::Call* call, int32_t error) override;

protected:
    ~ITepRespClient() override = default;

private:
    ServiceManager& manager_;
};

}  // namespace tep

#endif
