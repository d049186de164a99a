#include "servers/tep/daemon/process/TepDaemon.h"

#include "base/KeloI18n.h"
#include "servers/tep/daemon/link/OrkHandler.h"
#include "servers/tep/daemon/replay/SerlMultiManager.h"
#include "servers/tep/daemon/registry/ServiceManager.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "common/xml/VorXmlUtil.h"

#include <log4cxx/logger.h>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

namespace tep {

namespace {

log4cxx::LoggerPtr root() { return log4cxx::Logger::getRootLogger(); }

// The leading "-" returns operands in place (as option 1) instead of
// stopping at the first, so options after an operand are read whatever
// POSIXLY_CORRECT says; the ":" switches the parser's own reports off.
const char* const OPTIONS = "-:h;V;u:i:l:a:";
const int OPERAND = 1;

// Set once the process cleans up: a stop signal that comes then is not logged.
std::atomic<bool> cleaningUp{false};

}  // namespace

Daemon::Daemon() : VorGenericDaemon("tep", 1) {}

bool Daemon::parseArgs(int argc, char** argv) {
    programPath_ = argv[0];
    const bool goOn =
        readOptions(argc, argv, OPTIONS, OptionOrder::IN_ORDER, false, [this](int option, const char* value) {
            switch (option) {
            case OPERAND: return true;
            case 'u': url_ = value; return true;
            case 'i': id_ = value; return true;
            case 'l': setLogConfigFile(value); return true;
            case 'a': setApplicationName(value); return true;
            default: return false;
            }
        });
    if (!goOn) return false;
    if (url_.length() == 0) {
        refuseStart(argv[0], "no session manager to serve: give its address with -u <OrkURL>");
        return false;
    }
    return true;
}

void Daemon::usage(const char* programName) {
    std::printf("Usage: %s [-h] [-V] <-u OrkURL> <-i Id>\n", programName ? programName : "tep");
    std::fflush(stdout);
}

namespace {

sigset_t daemonStopSignals() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    return stop;
}

}  // namespace

void Daemon::blockStopSignals() {
    const sigset_t stop = daemonStopSignals();
    stopSignalsBlocked_ = pthread_sigmask(SIG_BLOCK, &stop, nullptr) == 0;
}

void Daemon::watchStopSignals() {
    if (!stopSignalsBlocked_) return;
    const sigset_t stop = daemonStopSignals();
    std::thread([stop] {
        int signal = 0;
        while (sigwait(&stop, &signal) == 0) {
            ServiceManager::instance()->noteStopAsked();
            if (!cleaningUp) LOG4CXX_INFO(root(), "Daemon::watchStopSignals(): caught signal <" << signal << ">, stopping.");
            ServiceManager::instance()->shutdown(0);
        }
    }).detach();
}

bool Daemon::initApp() {
    // Before the generic start-up makes its threads, so that they all leave
    // the stop signals to the one thread that waits for them.
    blockStopSignals();
    if (!VorGenericDaemon::initApp()) return false;
    watchStopSignals();
    try {
        xercesc::XMLPlatformUtils::Initialize();
    } catch (const xercesc::XMLException& e) {
        LOG4CXX_DEBUG(root(), "Daemon::initApp(): Failed to start XML parser. Error "
                                  << VorXmlUtil::transcodeOrEmpty(e.getMessage()).c_str());
        return false;
    }
    LOG4CXX_INFO(root(), "Daemon::initApp(): " << vor::messageText(MSG_PROCESS_STARTED).c_str());
    return true;
}

void Daemon::startup() {
    ServiceManager* manager = ServiceManager::instance();
    // The link to the session manager lives as long as the manager: to the
    // process's end.
    static OrkHandler* managerLink = new OrkHandler(*manager);
    manager->setOrkHandler(managerLink);
    if (manager->init(id_, url_, programPath_) < 0) {
        setStartFailed("the instance manager could not reach its session manager at " + url_ + " (its log says why)");
        return;
    }
    SerlMultiManager::instance()->init();
    manager->run();
    // A stop caused by a failed link is a failure of the process.
    if (manager->getExitCode() != 0) setStartFailed();
}

int Daemon::cleanup() {
    cleaningUp = true;
    ServiceManager::instance()->fini();
    SerlMultiManager::instance()->removeAllSerlManagers();
    try {
        xercesc::XMLPlatformUtils::Terminate();
    } catch (const xercesc::XMLException& e) {
        LOG4CXX_DEBUG(root(), "Daemon::cleanup(): Failed to cleanup XML parser. Error "
                                  << VorXmlUtil::transcodeOrEmpty(e.getMessage()).c_str());
    }
    LOG4CXX_INFO(root(), "Daemon::cleanup(): " << vor::messageText(MSG_PROCESS_STOPPED).c_str());
    return VorGenericDaemon::cleanup();
}

// The one daemon object, made before the process main runs.
const bool tepDaemonMade = [] {
    VorGenericDaemon::setInstance(new Daemon());
    return true;
}();

}  // namespace tep
