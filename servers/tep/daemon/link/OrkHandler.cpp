#include "servers/tep/daemon/link/OrkHandler.h"

#include "messaging/core/Channel.h"
#include "messaging/core/ChannelConnector.h"
#include "messaging/core/IODriver.h"
#include "messaging/core/InternalLinks.h"
#include "servers/tep/daemon/link/ITepRespClient.h"
#include "servers/tep/daemon/link/ITepSessionServer.h"
#include "servers/tep/daemon/link/LinkSupport.h"
#include "messaging/calls/Stub.h"
#include "servers/tep/daemon/support/TepCatalogue.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "servers/tep/daemon/support/TepRaise.h"
#include "servers/tep/daemon/settings/TepEnvironment.h"
#include "base/TextUtil.h"
#include "common/logging/VorTraceDebugger.h"
#include "common/wire/VorVersion.h"

#include <ace/Reactor.h>

#include <mutex>
#include <new>
#include <utility>

// The link's life: init, connect, disconnect, and the group results. The
// results of single brokers are sent in OrkHandlerResults.cpp.

using tep::link::logAndDropLastError;

namespace {

// The messaging layer's own limit on the transport connect.
const int32_t CONNECT_TIMEOUT_MS = 180000;

}  // namespace

namespace tep {

OrkHandler::OrkHandler(ServiceManager& manager) : manager_(manager), connectEvent_(0) {}

OrkHandler::~OrkHandler() {
    disconnect();
}

int32_t OrkHandler::init(const ACE_CString& id, const ACE_CString& url) {
    VorTraceDebugger trace(tep::link::logger(), "OrkHandler::init()");
    const int32_t code = VOR_GUARDED([&]() -> int32_t {
        id_ = id;
        url_ = url;
        connected_ = false;
        stub_ = nullptr;
        resultClient_ = nullptr;
        server_ = nullptr;
        const int32_t connected = connect();
        if (connected < 0) return connected;
        stub_ = new (std::nothrow) tranzo::Stub(ITepSession::InterfaceNameTable[0], channel_);
        // Without the receiving side nothing may be sent.
        if (!stub_) TEP_RAISE(LINK_NOT_SET_UP, url_);
        resultClient_ = new (std::nothrow) ITepRespClient(proxy_, manager_);
        if (!resultClient_) TEP_RAISE(LINK_SENDER_NOT_MADE, url_);
        server_ = new (std::nothrow) ITepSessionServer(resultClient_, manager_);
        if (!server_) TEP_RAISE(LINK_SERVER_NOT_MADE, url_);
        ACE_Unbounded_Set<tranzo::Call*> prototypes;
        ITepSession::registerPrototypes(prototypes);
        stub_->bind(prototypes, server_);
        const ACE_CString processId = TepEnvironment::instance().getPidNum();
        if (resultClient_->Register(&id_, &processId, &vor::productVersion()) < 0)
            TEP_RAISE(LINK_REGISTER_NOT_SENT, url_);
        return 0;
    });
    if (code < 0) {
        disconnect();
        logAndDropLastError();
    }
    return code;
}

int32_t OrkHandler::connect() {
    VorTraceDebugger trace(tep::link::logger(), "OrkHandler::connect()");
    const int32_t code = VOR_GUARDED([&]() -> int32_t {
        if (ACE_Reactor::instance() == nullptr) TEP_RAISE(LINK_NOT_SET_UP, url_);
        // The manager link is an internal one: plain TCP, or mutual TLS when set.
        tranzo::IODriver* io = tranzo::internalLinkDriver();
        channel_ = io && io->driver() ? new (std::nothrow) tranzo::Channel(id_.c_str(), io) : nullptr;
        if (!channel_) return LINK_CONNECT_FAILED;
        connector_ = new (std::nothrow) tranzo::ChannelConnector(io);
        if (!connector_) {
            channel_->destroy();
            channel_ = nullptr;
            TEP_RAISE(LINK_NOT_SET_UP, url_);
        }
        proxy_ = new (std::nothrow) ITepSessionRespProxy(ITepSessionResp::InterfaceNameTable[0], &connectEvent_);
        if (!proxy_) {
            connector_->destroy();
            connector_ = nullptr;
            channel_->destroy();
            channel_ = nullptr;
            TEP_RAISE(LINK_PROXY_NOT_MADE, url_);
        }
        const int started = connector_->connect(url_.c_str(), channel_, proxy_, CONNECT_TIMEOUT_MS);
        if (started != 0) {
            tearDownConnect();
            TEP_RAISE(LINK_CONNECT_FAILED, url_, toString(started));
        }
        ACE_Time_Value wait(connectWait_);
        const bool signalled = connectEvent_.wait(&wait, 0) == 0;
        const int32_t status = proxy_->getConnectResult();
        if (signalled && status == 0) {
            connected_ = true;
            return 0;
        }
        tearDownConnect();
        if (status != 0) TEP_RAISE(LINK_CONNECT_FAILED, url_, toString(status));
        TEP_RAISE(LINK_CONNECT_TIMED_OUT, url_, toString(connectWait_));
    });
    if (code < 0) logAndDropLastError();
    return code;
}

void OrkHandler::tearDownConnect() {
    connector_->cancel(channel_);
    connector_->destroy();
    connector_ = nullptr;
    proxy_->destroy();
    proxy_ = nullptr;
    channel_->destroy();
    channel_ = nullptr;
}

int32_t OrkHandler::disconnect() {
    tranzo::ChannelConnector* connector;
    tranzo::Stub* stub;
    ITepSessionServer* server;
    ITepRespClient* resultClient;
    ITepSessionRespProxy* proxy;
    tranzo::Channel* channel;
    {
        std::lock_guard<tranzo::RecursiveFutexMutex> guard(lock_);
        VorTraceDebugger trace(tep::link::logger(), "OrkHandler::disconnect()");
        if (!connected_) return 0;
        // Results are dropped from here on, so nobody sends on what goes below.
        connected_ = false;
        connector = std::exchange(connector_, nullptr);
        stub = std::exchange(stub_, nullptr);
        server = std::exchange(server_, nullptr);
        resultClient = std::exchange(resultClient_, nullptr);
        proxy = std::exchange(proxy_, nullptr);
        channel = std::exchange(channel_, nullptr);
    }
    // Let go of outside the lock: the channel hands the session manager's
    // calls to the stub under its own locks, and a call that answers at once
    // (a group allocation) takes this lock to send.
    if (connector) {
        connector->cancel(channel);
        connector->destroy();
    }
    if (stub) stub->destroy();
    if (server) server->destroy();
    if (resultClient) resultClient->destroy();
    if (proxy) proxy->destroy();
    if (channel) channel->destroy();
    return 0;
}

int32_t OrkHandler::GroupAllocateServiceResult(IVorErrorInfo* error, const GroupResultList* results,
                                               const VorActionsInfo* actions) {
    std::lock_guard<tranzo::RecursiveFutexMutex> guard(lock_);
    if (!connected_) return 0;
    static const char TRACE[] = "OrkHandler::GroupAllocateServiceResult()";
    VorTraceDebugger trace(tep::link::logger(), TRACE);
    // A failure caught here stays the thread's last error, unlogged.
    VOR_GUARDED([&]() -> int32_t {
        if (log4cxx::Logger::isDebugEnabledFor(tep::link::logger())) {
            const VorActionsInfo none;
            const VorActionsInfo& decided = actions ? *actions : none;
            LOG4CXX_DEBUG(tep::link::logger(), TRACE << ": AppErrorHandling: The actions to ORK are <"
                                          << actionToText(decided.getAction()).c_str() << ","
                                          << resultToText(decided.getResult()).c_str() << ">");
            if (results)
                for (const GroupResult* entry : *results)
                    if (entry && entry->serviceName && entry->serviceId && entry->info)
                        LOG4CXX_DEBUG(tep::link::logger(), TRACE << ": GroupAllocateServiceResult hresult="
                                                      << (entry->error ? entry->error->getCode() : 0) << " error="
                                                      << (entry->error ? entry->error->getName().c_str() : "")
                                                      << " serviceName=" << entry->serviceName->c_str()
                                                      << " serviceId=" << entry->serviceId->c_str()
                                                      << " info=" << entry->info->c_str());
        }
        const int32_t sent = resultClient_->GroupAllocateServiceResult(error, results, actions);
        if (sent < 0)
            LOG4CXX_ERROR(tep::link::logger(),
                          catalogueText(static_cast<int32_t>(vor::messageId(RESULT_NOT_SENT)), {toString(sent)})
                              .c_str());
        return 0;
    });
    return 0;
}

}  // namespace tep
