#include "servers/tep/daemon/registry/ServiceManager.h"

#include "servers/tep/daemon/service/CommandResp.h"
#include "servers/tep/daemon/brokers/ServiceBroker.h"
#include "servers/tep/daemon/settings/TepEnvironment.h"
#include "servers/tep/daemon/support/TepCatalogue.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "base/TextUtil.h"
#include "base/VorLog.h"
#include "base/VorUtil.h"
#include "base/VorLogger.h"

#include <ace/Reactor.h>
#include <ace/TP_Reactor.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <vector>

// The service manager's life (init, run, shutdown, fini) and its result
// routing. The registry is in ServiceManagerRegistry.cpp.

namespace {

VOR_LOGGER_REF(serviceManagerLogger, "tep.frontend.ServiceManager")

}  // namespace

namespace tep {

ServiceManager* ServiceManager::instance() {
    static ServiceManager* manager = new ServiceManager();
    return manager;
}

ServiceManager::ServiceManager()
    : exitCode_(0),
      shutdownClaimed_(false),
      shutdown_(false) {
    // The process reactor runs timer expiries without holding its token, so a
    // thread that cancels a timer never waits for an expiry in progress (which
    // may itself wait for that thread's broker).
    ACE_Reactor* processReactor = new ACE_Reactor(new ACE_TP_Reactor(), true);
    ACE_Reactor::instance(processReactor, true);
}

ServiceManager::~ServiceManager() {
    deleteAllocResults(groupResults_);
}

IManagerLink* ServiceManager::link() {
    return link_.load();
}

void ServiceManager::setOrkHandler(IManagerLink* replacement) {
    link_.store(replacement);
}

void ServiceManager::setBrokerMaker(BrokerMaker maker) {
    std::lock_guard<tranzo::RecursiveFutexMutex> guard(registryLock_);
    brokerMaker_ = std::move(maker);
}

int32_t ServiceManager::init(const ACE_CString& id, const ACE_CString& url, const ACE_CString& programPath) {
    TepEnvironment::instance().setProgram(programPath);
    const char* container = std::getenv("ANK_CONTAINER_ID");
    if (container)
        LOG4CXX_INFO(serviceManagerLogger(), catalogueText(MSG_STARTING_IN_CONTAINER, {id, container}).c_str());
    else
        LOG4CXX_INFO(serviceManagerLogger(), catalogueText(MSG_STARTING, {id}).c_str());
    IManagerLink* managerLink = link();
    if (managerLink == nullptr) return -1;
    const int32_t result = managerLink->init(id, url);
    if (result < 0) return result;
    // Bound directly: the registry reads no input, so it is not registered
    // for standard input (which may be closed, or end).
    eventHandler_.reactor(ACE_Reactor::instance());
    return result;
}

int32_t ServiceManager::run() {
    const TepEnvironment& environment = TepEnvironment::instance();
    logWorkload(MSG_WORKLOAD_STARTED, {environment.getHostName(), environment.getPidNum()});
    ACE_Reactor* processReactor = ACE_Reactor::instance();
    while (!shutdown_.load()) {
        VOR_LOG_ALL(serviceManagerLogger(), "ServiceManager::run(): Event loop...");
        if (processReactor->handle_events() == -1 && errno != EINTR) {
            LOG4CXX_ERROR(serviceManagerLogger(), "ServiceManager::run(): the reactor failed: " << std::strerror(errno));
            break;
        }
    }
    LOG4CXX_DEBUG(serviceManagerLogger(), "ServiceManager::run(): Exit event loop");
    const int32_t code = exitCode_.load();
    if (code != 0) LOG4CXX_DEBUG(serviceManagerLogger(), "ServiceManager::run(): Exit error: " << code);
    return 0;
}

void ServiceManager::shutdown(int32_t exitCode) {
    if (shutdownClaimed_.exchange(true)) return;
    exitCode_.store(exitCode);
    shutdown_.store(true);
    ACE_Reactor::instance()->notify();
}

bool ServiceManager::isStopping() const {
    if (shutdown_.load() || stopAsked_.load()) return true;
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) != 0) return false;
    return sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGINT) == 1;
}

void ServiceManager::fini() {
    clearGroupResults();
    if (IManagerLink* managerLink = link()) managerLink->disconnect();
    // Released outside the registry lock: a broker may need it to report
    // its last result before its thread can end.
    std::vector<ServiceBroker*> brokers;
    {
        std::lock_guard<tranzo::RecursiveFutexMutex> guard(registryLock_);
        for (const auto& entry : registry_)
            if (entry.second.broker) brokers.push_back(entry.second.broker);
    }
    for (ServiceBroker* broker : brokers)
        broker->release();
    // Deleted once their threads have ended and the link brings no request:
    // each owns its service's adaptor, whose output reader is joined only
    // there, and the process may not end with that thread unjoined.
    {
        std::lock_guard<tranzo::RecursiveFutexMutex> guard(registryLock_);
        registry_.clear();
    }
    for (ServiceBroker* broker : brokers)
        delete broker;
    if (eventHandler_.reactor()) eventHandler_.reactor(nullptr);
    const TepEnvironment& environment = TepEnvironment::instance();
    logWorkload(MSG_WORKLOAD_STOPPED, {environment.getHostName(), environment.getPidNum()});
}

void ServiceManager::timerHandler(int32_t) {}

int32_t ServiceManager::handleSiResponse(CommandResp& result) {
    // No error object of its own for every success: the link sends its own.
    return forwardResult(result, nullptr, false);
}

int32_t ServiceManager::handleSiError(CommandResp& result) {
    if (result.error == nullptr) {
        result.error = new (std::nothrow) VorErrorInfo();
        if (result.error == nullptr) return -1;
    }
    return forwardResult(result, result.error, true);
}

int32_t ServiceManager::forwardResult(CommandResp& result, IVorErrorInfo* error, bool failed) {
    if (result.kind != CommandResp::GroupAllocation) {
        LOG4CXX_DEBUG(serviceManagerLogger(), "ServiceManager::handleSi" << (failed ? "Error" : "Response")
                                    << "(): AppErrorHandling: The actions for SI  from ServiceManager to OrkHandler are <"
                                    << actionToText(result.action).c_str() << ","
                                    << resultToText(result.result).c_str() << ">. Service info "
                                    << (failed ? "" : " ") << "<" << result.instanceInfo.c_str() << ">, Service ID <"
                                    << result.serviceId.c_str() << ">.");
        IManagerLink* managerLink = link();
        return managerLink ? managerLink->handleSiResponse(result, error) : 0;
    }
    // The default actions and the list are shared by every broker of the group.
    std::lock_guard<tranzo::RecursiveFutexMutex> guard(registryLock_);
    if (result.defaultService) {
        defaultServiceActions_.setAction(result.action);
        defaultServiceActions_.setResult(result.result);
        defaultServiceActions_.setMethod(result.method);
        defaultServiceActions_.setValue(result.controlCode);
        LOG4CXX_DEBUG(serviceManagerLogger(), "ServiceManager::handleSiResponse(): AppErrorHandling: The actions for default service "
                                "from ServiceManager to OrkHandler are <"
                                    << actionToText(result.action).c_str() << ","
                                    << resultToText(result.result).c_str() << ">. Service info  <"
                                    << result.instanceInfo.c_str() << ">, Service ID <" << result.serviceId.c_str()
                                    << ">.");
    }
    LOG4CXX_DEBUG(serviceManagerLogger(), "ServiceManager::handleSiResponse(): Copying group result");
    const int32_t state = copyGroupResults(result);
    if (state > 0) {
        if (groupResults_) {
            VorErrorInfo success;
            // A refused section fails the group it belonged to.
            if (IManagerLink* managerLink = link())
                managerLink->GroupAllocateServiceResult(groupError_ ? groupError_ : error ? error : &success,
                                                        groupResults_, &defaultServiceActions_);
            clearGroupResults();
        }
    } else if (state != 0) {
        LOG4CXX_DEBUG(serviceManagerLogger(), "ServiceManager::handleSiResponse(): Failed to copy group result");
    }
    return state;
}

}  // namespace tep
