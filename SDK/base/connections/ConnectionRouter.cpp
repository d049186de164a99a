#include "SDK/base/connections/ConnectionRouter.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "messaging/core/Channel.h"
#include "messaging/core/ChannelConnector.h"
#include "messaging/core/IODriver.h"
#include "SDK/base/core/InterfaceIds.h"
#include "base/VorUtil.h"
#include "base/VorLogger.h"

#include "messaging/aio/CompletionEngine.h"

#include <mutex>
#include <new>
#include <vector>

namespace kelo {

namespace {
const char CONNECTION_ROUTER_UNIT[] = "ConnectionRouter";

VOR_LOGGER_REF(connectionRouterLogger, "api.base.ConnectionRouter")

const char* orAbsent(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// The own IO drivers of routers whose last reference went on a driver's
// worker thread (a connection's final messaging release runs there): deleted
// there, a driver's engine would join the very thread that deletes it. They
// wait for the next router that ends on another thread, or the API's end.
std::mutex& parkedLock() {
    static std::mutex* lock = new std::mutex();
    return *lock;
}

std::vector<tranzo::IODriver*>& parkedDrivers() {
    static std::vector<tranzo::IODriver*>* drivers = new std::vector<tranzo::IODriver*>();
    return *drivers;
}
}  // namespace

ConnectionRouter::ConnectionRouter(const std::string& driver, const std::string& argument,
                                   const std::string& options) {
    ApiTraceScope trace("ConnectionRouter::ConnectionRouter", connectionRouterLogger(), this);
    if (driver.empty() && argument.empty() && options.empty()) {
        io_ = create_IO_Driver(0, nullptr, nullptr, nullptr);
        shared_ = true;
        LOG4CXX_DEBUG(connectionRouterLogger(), trace.prefix() << " Now using default router ... ");
        return;
    }
    // An IO driver whose transport driver did not load is no IO driver.
    tranzo::IODriver* own = new (std::nothrow) tranzo::IODriver(0, orAbsent(driver), orAbsent(argument),
                                                                 orAbsent(options));
    if (own && !own->driver()) {
        delete own;
        own = nullptr;
    }
    reportAssertion(own != nullptr, "m_router != KELO_NULL_PTR [Router::Router()]", CONNECTION_ROUTER_UNIT, __LINE__);
    if (!own) raise(KELO_E_ALLOCATION, "Router::Router()", CONNECTION_ROUTER_UNIT, __LINE__);
    io_ = own;
    LOG4CXX_DEBUG(connectionRouterLogger(), trace.prefix() << " Now using router [DRV = (" << driver << ") ARG = (" << argument
                                           << ") OPT = (" << options << ")]");
}

ConnectionRouter::~ConnectionRouter() {
    ApiTraceScope trace("ConnectionRouter::~ConnectionRouter", connectionRouterLogger(), this);
    if (!io_ || shared_) return;
    LOG4CXX_DEBUG(connectionRouterLogger(), trace.prefix() << "deleting non-default router");
    if (aio::CompletionEngine::onAnyWorkerThread()) {
        std::lock_guard<std::mutex> guard(parkedLock());
        parkedDrivers().push_back(io_);
        return;
    }
    delete io_;
    endParkedDrivers();
}

void ConnectionRouter::endParkedDrivers() {
    std::vector<tranzo::IODriver*> ending;
    {
        std::lock_guard<std::mutex> guard(parkedLock());
        ending.swap(parkedDrivers());
    }
    for (tranzo::IODriver* io : ending) delete io;
}

int32_t ConnectionRouter::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{IID_IConnectionRouter, static_cast<IConnectionRouter*>(this)}}, CONNECTION_ROUTER_UNIT);
}

tranzo::ChannelConnector* ConnectionRouter::createConnector() {
    ApiTraceScope trace("ConnectionRouter::createConnector", connectionRouterLogger(), this);
    reportAssertion(io_ != nullptr, "m_router != KELO_NULL_PTR [ConnectionRouter::createConnector]", CONNECTION_ROUTER_UNIT, __LINE__);
    tranzo::ChannelConnector* connector = io_ ? new (std::nothrow) tranzo::ChannelConnector(io_) : nullptr;
    if (!connector) raise(KELO_E_ALLOCATION, "remote.connector", CONNECTION_ROUTER_UNIT, __LINE__);
    return connector;
}

tranzo::Channel* ConnectionRouter::createChannel() {
    ApiTraceScope trace("ConnectionRouter::createChannel", connectionRouterLogger(), this);
    reportAssertion(io_ != nullptr, "m_router != KELO_NULL_PTR [ConnectionRouter::createChannel]", CONNECTION_ROUTER_UNIT, __LINE__);
    // The channel introduces itself to its peer by this host's name.
    const ACE_CString hostName = vor::getHostName();
    tranzo::Channel* channel = io_ ? new (std::nothrow) tranzo::Channel(hostName.c_str(), io_) : nullptr;
    if (!channel) raise(KELO_E_ALLOCATION, "remote.channel", CONNECTION_ROUTER_UNIT, __LINE__);
    return channel;
}

}  // namespace kelo
