#ifndef SDK_BASE_CONNECTIONROUTER_H
#define SDK_BASE_CONNECTIONROUTER_H

#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/connections/IConnectionRouter.h"

#include <string>

namespace tranzo {
class IODriver;
}

namespace kelo {

// A router on the process's shared IO driver (empty driver, argument and
// options; never deleted by a router) or on an IO driver of its own for that
// transport triple (deleted with the router). Connectors and channels are
// made on it; the channel's name is this host's name.
class ConnectionRouter : public BaseObjectRoot, public IConnectionRouter {
public:
    // 0x86004E3E "Router::Router()" when an own IO driver cannot be made.
    // Without a shared IO driver the router is made, and its operations
    // report that and fail.
    ConnectionRouter(const std::string& driver, const std::string& argument, const std::string& options);

    int32_t QueryInterface(const char* iid, void** out) override;

    // Without an IO driver: an assertion report, then 0x86004E3E
    // "remote.connector" or "remote.channel".
    tranzo::ChannelConnector* createConnector() override;
    tranzo::Channel* createChannel() override;

    tranzo::IODriver* ioDriver() const { return io_; }
    // Deletes the own IO drivers whose routers ended on a driver's worker
    // thread (see ~ConnectionRouter); the API's end calls it.
    static void endParkedDrivers();
    bool usesSharedDriver() const { return shared_; }

protected:
    ~ConnectionRouter() override;

private:
    tranzo::IODriver* io_ = nullptr;
    bool shared_ = false;
};

}  // namespace kelo

#endif
