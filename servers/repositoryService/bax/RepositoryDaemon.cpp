#include "servers/repositoryService/bax/RepositoryDaemon.h"

#include "servers/repositoryService/bax/storage/AuditLog.h"
#include "servers/repositoryService/bax/BaxErrors.h"
#include "servers/daemon/DaemonStartFailure.h"
#include "common/logging/ErrorLog.h"
#include "common/events/EventCodes.h"
#include "common/events/EventNotification.h"
#include "messaging/core/FullHostName.h"
#include "base/KeloI18n.h"
#include "resource/OrkRUDResManager.h"
#include "servers/repositoryService/bax/RepositoryService.h"
#include "common/process/VorAnkUtils.h"
#include "base/VorException.h"
#include "servers/repositoryService/bax/storage/VorFileCache.h"
#include "base/VorUtil.h"
#include "common/wire/VorVersion.h"
#include "base/VorLogger.h"

#include <ace/Auto_Event.h>
#include <ace/UUID.h>
#include <log4cxx/logger.h>

#include <csignal>
#include <cstdio>
#include <thread>

namespace {

VOR_LOGGER(repositoryDaemonLogger, "bax")

const int32_t WORKER_COUNT = 9;
const int HOUSEKEEPING_SECONDS = 15;
const char* const BINARY_TYPE = "binary type: linux-x86_64";

// Runs the steps in the common guard; a failure is reported as a failed start and thrown.
template <class Steps>
void runReported(Steps&& steps) {
    vor::runStartReported(repositoryDaemonLogger(), bax::MSG_START_FAILED, std::forward<Steps>(steps));
}

}  // namespace

RepositoryDaemon::RepositoryDaemon() : VorGenericDaemon("bax", 0) {}

bool RepositoryDaemon::parseArgs(int argc, char** argv) {
    readEnvironment();
    // "h;V;l:p:d:": ';' only marks h and V as flags.
    return readOptions(argc, argv, ":hVl:p:d:", OptionOrder::PERMUTED, false, [this](int option, const char* value) {
        switch (option) {
        case 'l': settings_.logConfigFile = value; return true;
        case 'p': settings_.portText = value; return true;
        case 'd': settings_.storageRoot = value; return true;
        default: return false;
        }
    });
}

void RepositoryDaemon::printUsage(const char* programName) {
    std::printf("Usage: %s [-h] [-V] [-p <port number>] [-d <repository directory>] [-l <log configuration>]\n",
                programName);
    std::fflush(stdout);
}

// Linux: the agent and an operator stop the service with SIGTERM (or ^C);
// both signal the stop event, so the stop is as orderly as the stop request's.
void RepositoryDaemon::takeStopSignals() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    if (pthread_sigmask(SIG_BLOCK, &stop, nullptr) != 0) return;
    ACE_Event* event = stopEvent_.get();
    std::thread([stop, event] {
        int signal = 0;
        while (sigwait(&stop, &signal) == 0) {
            LOG4CXX_INFO(repositoryDaemonLogger(), "RepositoryDaemon: caught signal <" << signal << ">, stopping.");
            event->signal();
        }
    }).detach();
}

bool RepositoryDaemon::initApp() {
    ACE_Utils::UUID_GENERATOR::instance()->init();
    checkAndSetDefault();
    // Created before any thread, so every thread leaves the stop signals to
    // the one that waits for them.
    stopEvent_ = std::make_unique<ACE_Auto_Event>(0);
    takeStopSignals();
    setLogConfigFile(settings_.logConfigFile);
    VorGenericDaemon::initApp();
    LOG4CXX_DEBUG(repositoryDaemonLogger(), "Deamon::initApp()" << ": " << "Starting Repository Service...");
    runReported([&] {
        validateSettings();
        RepositoryService* service = RepositoryService::instance();
        service->setStopEvent(stopEvent_.get());
        service->init(settings_.port, settings_.hostTimeout, WORKER_COUNT);
        RUDResManager::instance()->init("BAXDEPLOY", false, false);
        VorFileCache::instance()->setCacheSize(settings_.cacheSize);
        VorFileCache::instance()->setCacheTimeout(settings_.cacheTimeout);
        if (settings_.auditLog) bax::initAuditLog();
    });
    return true;
}

void RepositoryDaemon::startup() {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(), "Entered Deamon::startup()");
    runReported([&] {
        RepositoryService* service = RepositoryService::instance();
        service->startUp();
        RudConnector connector;
        connector.registerURL(ACE_CString(tranzo::getFullHostName()) + ":" + settings_.portText);
        vor::EventNotificationSingleton::instance()->triggerEventInterface(
            vor::EventInfo(vor::EVENT_SOA_BAX_STARTED, vor::getHostName(), settings_.portText, "", "", ""));
        std::fprintf(stderr, "%s\n", vor::messageText(bax::MSG_STARTED).c_str());
        std::fflush(stderr);
        for (;;) {
            // Linux: a relative wait (ACE's default is an absolute time).
            ACE_Time_Value wait(HOUSEKEEPING_SECONDS);
            if (stopEvent_->wait(&wait, 0) == 0) break;
            housekeeping();
        }
        service->setStopEvent(nullptr);
    });
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(), "Exit Deamon::startup()");
    LOG4CXX_DEBUG(repositoryDaemonLogger(), "Deamon::startup()" << ": " << "Repository Service is finished.");
}

void RepositoryDaemon::housekeeping() {
    VorFileCache::instance()->cleanupCache();
    RepositoryService::instance()->cleanupPackageInstallers();
}

int RepositoryDaemon::cleanup() {
    RepositoryService* service = RepositoryService::instance();
    service->setStopEvent(nullptr);
    // The workers may be inside the orchestration client: they stop before
    // the client is released, then the rest of the service goes down.
    service->stopWorkers();
    RUDResManager::instance()->cleanup();
    service->shutdown();
    const int result = VorGenericDaemon::cleanup();
    // The signal thread may still hold the event's address: it stays alive
    // with the daemon object (deleted at process end).
    return result;
}

ACE_CString RepositoryDaemon::productLine() const {
    if (!VorAnkUtils::instance()->isGridMode()) return versionBanner();
    uint32_t major = 0, minor = 0, patch = 0;
    VorAnkUtils::instance()->getAnkVersion(major, minor, patch);
    char line[128];
    std::snprintf(line, sizeof line, "Voralis Orchestration %u.%u.%u, %s", major, minor, patch, __DATE__);
    return line;
}

void RepositoryDaemon::printVersion() {
    std::printf("%s\n%s\n", productLine().c_str(), vor::noticeLine());
    if (VorAnkUtils::instance()->isGridMode()) std::printf("\n%s\n", BINARY_TYPE);
    std::fflush(stdout);
}

void RepositoryDaemon::logVersion() {
    const bool grid = VorAnkUtils::instance()->isGridMode();
    const char* entered = grid ? "Entered AnkGenericDaemon::initApp()" : "Entered VorGenericDaemon::initApp()";
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(), entered);
    LOG4CXX_INFO(log4cxx::Logger::getRootLogger(), productLine().c_str() << "\n" << vor::noticeLine() << "\n");
}

int RudConnector::registerURL(const ACE_CString& address) {
    address_ = address;
    RUDResManager::instance()->registerURL({"BAX_DEPLOY"}, {address_});
    return 0;
}
