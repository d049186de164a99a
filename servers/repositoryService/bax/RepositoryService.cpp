#include "servers/repositoryService/bax/RepositoryService.h"

#include "servers/repositoryService/bax/BaxErrors.h"
#include "messaging/core/ChannelAcceptor.h"
#include "common/events/EventCodes.h"
#include "common/events/EventNotification.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "servers/repositoryService/bax/storage/PstIndexFile.h"
#include "servers/repositoryService/bax/RepositoryServerManager.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "base/VorUtil.h"
#include "base/VorLogger.h"

#include <ace/Singleton.h>
#include <log4cxx/logger.h>

#include <new>

namespace {

VOR_LOGGER(repositoryServiceLogger, "bax.repositoryService")

const int32_t DEFAULT_HOST_TIMEOUT = 60;
const int32_t MSG_INSTALL_WORD = 85059;
const int32_t MSG_UNINSTALL_WORD = 85060;

}  // namespace

RepositoryService* RepositoryService::instance() {
    return ACE_Singleton<RepositoryService, ACE_Null_Mutex>::instance();
}

RepositoryService::RepositoryService() = default;

// The daemon's cleanup has already run shutdown; after a failed init the
// messaging layer may be gone, so nothing of it is touched here.
RepositoryService::~RepositoryService() = default;

void RepositoryService::setStopEvent(ACE_Event* stopEvent) {
    stopEvent_ = stopEvent;
}

void RepositoryService::init(int32_t port, int32_t hostTimeout, int32_t workerCount) {
    hostTimeout_ = hostTimeout == 0 ? DEFAULT_HOST_TIMEOUT : hostTimeout;
    workerCount_ = workerCount;
    port_ = port;
    portText_ = toString(port);
    manager_ = new (std::nothrow) RepositoryServerManager();
    if (!manager_) vor::throwError(bax::SERVICE_INIT_FAILED, "", VOR_LOCATION);
    manager_->setService(this);
    acceptor_ = new (std::nothrow)
        tranzo::ChannelAcceptor(portText_.c_str(), vor::getHostName().c_str(), create_IO_Driver(0, nullptr, nullptr, nullptr));
    if (!acceptor_) {
        manager_->release();
        manager_ = nullptr;
        vor::throwError(bax::SERVICE_INIT_FAILED, "", VOR_LOCATION);
    }
    installWord_ = vor::messageText(MSG_INSTALL_WORD);
    uninstallWord_ = vor::messageText(MSG_UNINSTALL_WORD);
    loadPersistedState();
}

void RepositoryService::loadPersistedState() {
    persisted_ = std::make_unique<PstIndexFile>(storageRoot_);
    HMPackageTable loaded;
    if (persisted_->getServiceEntryByName(loaded) < 0) return;
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(hostLock_);
    for (auto& [package, table] : loaded) hosts_[package] = std::move(table);
}

void RepositoryService::startUp() {
    // Not consulted: without it every log-on is refused by the token check.
    if (securityServer_.initialize() < 0) delete vor::takeLastError();
    acceptor_->addHandler(manager_);
    if (acceptor_->accept(0) != 0) {
        const ACE_CString reason("Port is in use.");
        const ACE_CString host = vor::getHostName();
        vor::EventNotificationSingleton::instance()->triggerEventInterface(
            vor::EventInfo(vor::EVENT_SOA_BAX_EXIT_PORT, portText_, host, reason, "", ""));
        vor::throwError(bax::PORT_INVALID, "", VOR_LOCATION, {portText_, host, reason});
    }
    if (pool_.start(workerCount_) == -1) vor::throwError(bax::WORKERS_NOT_STARTED, "", VOR_LOCATION);
    LOG4CXX_INFO(repositoryServiceLogger(), "Repository Service will accept connections on: " << port_);
}

void RepositoryService::stopWorkers() {
    if (workersStopped_) return;
    pool_.stop();
    workersStopped_ = true;
}

void RepositoryService::shutdown() {
    stopWorkers();
    securityServer_.finalize();
    removeHMAll();
    removeInstallers();
    closeListener();
    {
        ACE_Guard<ACE_Recursive_Thread_Mutex> guard(persistLock_);
        persisted_.reset();
    }
    LOG4CXX_INFO(repositoryServiceLogger(), "Repository Service is down");
}

void RepositoryService::closeListener() {
    if (acceptor_) {
        acceptor_->cancel();
        acceptor_->destroy();
        acceptor_ = nullptr;
    }
    if (manager_) {
        manager_->release();
        manager_ = nullptr;
    }
}
