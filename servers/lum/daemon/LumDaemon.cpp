/*
 * Drives the director process from option parsing through manager start-up to an orderly end.
 * Settings are gathered and checked first, then copied into the registry as configuration keys,
 * where the other managers can read them. Failures of the managers' steps travel as negative codes
 * plus a thread-local error, which are turned into exceptions and reported by one common guard.
 * Once all managers run, the main thread only waits on a pipe that the signal handler writes to,
 * and the first stop signal becomes an administration command. Clean-up then takes the managers
 * down before the libraries they rest on.
 */
#include "servers/lum/daemon/LumDaemon.h"

#include "servers/lum/registry/ConfigManager.h"
#include "servers/daemon/DaemonStartFailure.h"
#include "common/logging/ErrorLog.h"
#include "common/events/EventCodes.h"
#include "common/events/EventNotification.h"
#include "servers/ork/history/HistoryConfig.h"
#include "profile/HistoryConfigFactory.h"
#include "base/KeloI18n.h"
#include "servers/lum/security/KeloSecurityManager.h"
#include "servers/lum/admin/commands/LumAdminCloseCommand.h"
#include "servers/lum/admin/LumAdminExec.h"
#include "servers/lum/admin/LumAdminManager.h"
#include "servers/lum/admin/LumDirectorEnd.h"
#include "servers/lum/support/LumErrors.h"
#include "servers/lum/orks/LumOrkManager.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "base/VorUtil.h"
#include "common/xml/VorXmlUtil.h"
#include "base/VorLogger.h"

#include <ace/UUID.h>
#include <log4cxx/logger.h>
#include <xercesc/util/PlatformUtils.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <memory>

namespace {

VOR_LOGGER(lumDaemonLogger, "lum.LumDaemon")

const int PARK_MILLISECONDS = 60000;

// The stop signals' handler hands each one (its number and its sender) to
// the main thread through this pipe: whichever thread takes the signal, it
// never ends the process by the signal's default action.
int stopPipe[2] = {-1, -1};

// Written and read as one whole record. It is far smaller than PIPE_BUF, so writes from handlers
// on different threads cannot interleave.
struct StopSignal {
    int number;
    pid_t sender;
};

// Runs in signal context, so it does nothing beyond async-signal-safe work: no logging, locking or
// allocation. errno is restored because the interrupted code may be about to test it. The pipe is
// non-blocking, so a full pipe drops the signal instead of hanging the thread that took it.
void onStopSignal(int number, siginfo_t* info, void*) {
    const StopSignal signal{number, info ? info->si_pid : 0};
    const int saved = errno;
    (void)!::write(stopPipe[1], &signal, sizeof signal);
    errno = saved;
}

// Runs the steps in the common guard; a failure is reported as a failed start and thrown.
template <class Steps>
void runReported(Steps&& steps) {
    vor::runStartReported(lumDaemonLogger(), lum::MSG_START_FAILED, std::forward<Steps>(steps));
}

// Zero and positive results both pass. The error belongs to the calling thread, so this has to run
// on the thread that made the failed call, before another call replaces that error.
void throwOnFailure(int32_t result) {
    if (result < 0) vor::rethrowError(vor::takeLastError());
}

}  // namespace

LumDaemon::LumDaemon() : VorGenericDaemon("lum", 0) {}

void LumDaemon::printUsage(const char* programName) {
    std::printf("Usage: %s [-h] [-V] [-a <admin port number>] [-s <sdk port number>] [-p <lum working directory>] "
                "[-x <profile schema>] [-n <admin threads>] [-l <logging file>]\n",
                programName);
    std::fflush(stdout);
}

// Values are only stored here. The ports stay text until validateSettings converts them, while the
// thread count goes through atoi at once, so "-n abc" gives 0.
bool LumDaemon::parseArgs(int argc, char** argv) {
    // The system's option string is "h;V;a:n:s:l:p:x:", where ';' only marks
    // h and V as flags.
    return readOptions(argc, argv, ":hVa:n:s:l:p:x:", OptionOrder::PERMUTED, false,
                       [this](int option, const char* value) {
                           switch (option) {
                           case 'a': settings_.adminPortText = value; return true;
                           case 's': settings_.sdkPortText = value; return true;
                           case 'n': settings_.adminThreads = std::atoi(value); return true;
                           case 'l': settings_.logConfigFile = value; return true;
                           case 'p': settings_.profileDirectory = value; return true;
                           case 'x': settings_.profileSchema = value; return true;
                           default: return false;
                           }
                       });
}

bool LumDaemon::initApp() {
    ACE_Utils::UUID_GENERATOR::instance()->init();
    readEnvironment();
    setLogConfigFile(settings_.logConfigFile);
    // Null means the variable was not set, which differs from set but empty. The pointers refer to
    // the text inside settings_, so these three strings must not be changed from here on.
    driverName_ = settings_.driverSet ? settings_.driver.c_str() : nullptr;
    driverArgument_ = settings_.driverArgumentSet ? settings_.driverArgument.c_str() : nullptr;
    driverOptions_ = settings_.driverOptionsSet ? settings_.driverOptions.c_str() : nullptr;
    VorGenericDaemon::initApp();
    // After the generic start-up, which closes every inherited descriptor.
    takeStopSignals();
    LOG4CXX_INFO(lumDaemonLogger(), "Daemon::initApp()" << ": " << vor::messageText(lum::MSG_INITIALISING).c_str());
    runReported([&] {
        validateSettings();
        VorXmlUtil::initialize();
        if (settings_.auditLogOn) initAuditLog();
        initManagers();
    });
    return true;
}

// The order carries dependencies: the registry is given the session-manager registry before its
// own init, the configuration keys are stored before the administration service initialises, and
// recover comes last, once the managers have been handed to one another. The first failure throws
// and skips the remaining steps.
void LumDaemon::initManagers() {
    KeloSecurityManager* security = KeloSecurityManager::instance();
    ConfigManager* config = ConfigManager::instance();
    OrkManager* orkManager = OrkManager::instance();
    LumAdminManager* admin = LumAdminManager::instance();
    throwOnFailure(security->init());
    // Profiles read from here on carry the history library's settings.
    vor::setHistoryConfigMaker(&HistoryConfig::make);
    config->setOrkManager(orkManager);
    throwOnFailure(config->init(settings_.profileDirectory, settings_.profileSchema));
    storeConfigurationKeys();
    throwOnFailure(admin->init(config, security, orkManager));
    throwOnFailure(orkManager->setManagers(config, admin, security));
    throwOnFailure(orkManager->recover());
}

// Reading a key that was never set raises, so every key is stored even when its setting was left
// out, as 0 or an empty text. The set or unset distinction kept for the driver is lost here.
void LumDaemon::storeConfigurationKeys() {
    ConfigManager* config = ConfigManager::instance();
    config->set("LUM_ADMIN_PORT", settings_.adminPort);
    config->set("LUM_SDK_PORT", settings_.sdkPort);
    config->set("LUM_ADMIN_THREAD_POOL_SIZE", settings_.adminThreads);
    config->set("LUM_ADMIN_IO_TIMEOUT", settings_.adminIoTimeout);
    config->set("LUM_ADMIN_REQUEST_TIMEOUT", settings_.adminRequestTimeout);
    config->set("LUM_ADMIN_REGLOCK_WAIT", settings_.adminRegLockWait);
    config->set("LUM_ADMIN_REQUEST_DEADLINE", settings_.adminRequestDeadline);
    config->set("LUM_ADMIN_MAX_CONNECTIONS", settings_.adminMaxConnections);
    config->set("LUM_ADMIN_MAX_PEER_CONNECTIONS", settings_.adminMaxPeerConnections);
    config->set("LUM_ADMIN_MAX_REQUEST_BYTES", settings_.adminMaxRequestBytes);
    // Stored as a number so that the int form of get can read it.
    config->set("LUM_ADMIN_SOAP12_ANSWERS", settings_.adminSoap12Answers ? 1 : 0);
    config->set("LUM_CONFIG_SDK_TRANSPORT", settings_.driver);
    config->set("LUM_CONFIG_SDK_TRANSPORT_ARG", settings_.driverArgument);
    config->set("LUM_CONFIG_SDK_TRANSPORT_OPT", settings_.driverOptions);
    config->set("LUM_CONFIG_SDK_CLIENT_TRANSPORT", settings_.clientTransport);
    config->set("LUM_CONFIG_SDK_CLIENT_TRANSPORT_ARG", settings_.clientTransportArgument);
    config->set("LUM_CONFIG_SDK_CLIENT_TRANSPORT_OPT", settings_.clientTransportOptions);
    config->set("LUM_CONFIG_ORK_TRANSPORT", settings_.orkTransport);
    config->set("LUM_CONFIG_ORK_TRANSPORT_ARG", settings_.orkTransportArgument);
    config->set("LUM_CONFIG_ORK_TRANSPORT_OPT", settings_.orkTransportOptions);
}

// Does not return while the director serves: serveUntilStopped blocks inside the guard. The
// started event and the message on standard error go out only after all four managers have
// started, so whoever waits for them can rely on that.
void LumDaemon::startup() {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(), "Entered Daemon::startup()");
    runReported([&] {
        throwOnFailure(ConfigManager::instance()->startUp());
        throwOnFailure(LumAdminManager::instance()->startUp());
        throwOnFailure(OrkManager::instance()->startUp());
        throwOnFailure(KeloSecurityManager::instance()->startUp());
        vor::EventNotificationSingleton::instance()->triggerEventInterface(
            vor::EventInfo(vor::EVENT_SOA_LUM_STARTED, vor::getHostName(), toString(settings_.adminPort),
                           toString(settings_.sdkPort), "", ""));
        std::fprintf(stderr, "%s\n", vor::messageText(lum::MSG_STARTED).c_str());
        std::fflush(stderr);
        serveUntilStopped();
    });
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(), "Exit Daemon::startup()");
    LOG4CXX_INFO(lumDaemonLogger(), "Daemon::startup()" << ": " << vor::messageText(lum::MSG_STOPPED).c_str());
}

// A repeated call reuses the existing pipe. If the pipe cannot be made, no handler is installed,
// since a handler would have nowhere to write. Close-on-exec keeps both ends out of programs the
// director starts.
void LumDaemon::takeStopSignals() {
    if (stopPipe[0] < 0 && ::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_sigaction = onStopSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void LumDaemon::serveUntilStopped() {
    bool stopAsked = false;
    while (!isStopped()) {
        pollfd waiting{stopPipe[0], POLLIN, 0};
        StopSignal signal{};
        // A time-out, an interrupted poll (SA_RESTART does not resume poll) and an incomplete
        // record all lead back to the isStopped test. A stop asked for without a signal is
        // therefore noticed within 60 seconds at the latest.
        if (::poll(&waiting, 1, PARK_MILLISECONDS) <= 0 || ::read(stopPipe[0], &signal, sizeof signal) != sizeof signal)
            continue;
        if (stopAsked) {
            LOG4CXX_INFO(lumDaemonLogger(), "Signal " << signal.number << " again: the director ends now.");
            lumadmin::endDirector(0);
        }
        stopAsked = true;
        LOG4CXX_INFO(lumDaemonLogger(), "Signal " << signal.number << " from process " << signal.sender
                                         << ": the director shuts its applications down and ends.");
        // The stop takes the same executor path as an administration request, but with null as the
        // second argument because no client waits for an answer. The loop then goes on waiting,
        // which is how a second signal is noticed.
        LumAdminExec* exec = LumAdminExec::instance();
        Ref<IAdminCommand> stop(new LumLocalCloseCommand(exec->managers()));
        exec->executeCommand(stop, nullptr);
    }
}

// The shutDown results are not looked at, so one manager's failure does not keep the others from
// being shut down. The XML library is terminated only after all of them, because the registry
// works on XML profiles, and the generic clean-up, whose result is returned, comes last.
int LumDaemon::cleanup() {
    OrkManager::instance()->shutDown();
    LumAdminManager::instance()->shutDown();
    // The administration workers end before the process cleans up: left
    // waiting on their queue, they would still use the threading state that
    // the clean-up destroys.
    LumAdminManager::instance()->stopWorkers();
    LumAdminExec::instance()->stopExpiry();
    ConfigManager::instance()->shutDown();
    KeloSecurityManager::instance()->shutDown();
    // The listeners go before the messaging layer does.
    OrkManager::instance()->closeListeners();
    xercesc::XMLPlatformUtils::Terminate();
    return VorGenericDaemon::cleanup();
}
