#include "servers/ork/daemon/OrkDaemon.h"

#include "servers/ork/arm/ARMManager.h"
#include "servers/ork/boundary/BoundaryManager.h"
#include "servers/ork/arm/BoundaryManagerHelper.h"
#include "common/logging/ErrorLog.h"
#include "servers/ork/history/HistoryConfig.h"
#include "profile/HistoryConfigFactory.h"
#include "common/events/EventCodes.h"
#include "common/events/EventNotification.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "servers/ork/frontend/OrkFrontEnd.h"
#include "servers/ork/frontend/director/OrkLumConnector.h"
#include "servers/ork/sessions/OrkSession.h"
#include "resource/OrkRUDResManager.h"
#include "common/sync/PeriodicManager.h"
#include "resource/StackHosts.h"
#include "servers/ork/tepconn/TepConnectionManager.h"
#include "base/TextUtil.h"
#include "common/memory/VorACE_Allocator.h"
#include "base/VorException.h"
#include "common/memory/VorPrivate_Allocator.h"
#include "base/VorUtil.h"
#include "common/xml/VorXmlUtil.h"
#include "base/VorLogger.h"

#include <ace/Malloc_Base.h>
#include <log4cxx/logger.h>
#include <xercesc/util/PlatformUtils.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <pthread.h>
#include <thread>

namespace ork {

namespace {

VOR_LOGGER_REF(orkDaemonLogger, "ork.OrkDaemon")

// Messages of the process's start and stop; each but the exception texts
// carries the manager id.
const int32_t MSG_STARTED = 38001;            // manager id
const int32_t MSG_LISTENING = 38002;          // manager id, client listen address
const int32_t MSG_STARTING_IN = 38003;        // manager id, container id
const int32_t MSG_STARTING = 38004;           // manager id
const int32_t MSG_ERROR_RAISED = 38005;       // the error's text
const int32_t MSG_STANDARD_EXCEPTION = 38006; // the exception's text
const int32_t MSG_UNKNOWN_EXCEPTION = 38007;
const int32_t MSG_STOPPING = 38008;           // manager id
const int32_t MSG_STOPPED = 38009;            // manager id

const char* const STARTUP = "OrkDaemon::startup() : ";
const char* const CLEANUP = "OrkDaemon::cleanup() : ";

// Set before the generic start-up reads them; they live as long as the process.
ACE_CString transportDriver, transportArgument, transportOptions;

const char* fromEnvironment(const char* name, ACE_CString& value) {
    const char* text = std::getenv(name);
    if (text == nullptr) return nullptr;
    value = text;
    return value.c_str();
}

// Events of this process carry its id and host and three empty texts.
void raiseEvent(int32_t code) {
    vor::EventNotificationSingleton::instance()->triggerEventInterface(
        vor::EventInfo(code, vor::getPidString(), vor::getHostName()));
}

// Runs the steps and reports what they throw under the prefix; false when
// something was thrown.
template <class Steps>
bool runReported(const char* prefix, Steps&& steps) {
    try {
        steps();
        return true;
    } catch (VorException* e) {
        std::unique_ptr<IVorErrorInfo> error(e ? e->getErrorInfo() : nullptr);
        delete e;
        const ACE_CString text = error ? vor::errorLogText(*error) : ACE_CString();
        LOG4CXX_ERROR(orkDaemonLogger(), prefix << vor::formatMessage(MSG_ERROR_RAISED, text).c_str());
    } catch (const std::exception& e) {
        LOG4CXX_ERROR(orkDaemonLogger(), prefix << vor::formatMessage(MSG_STANDARD_EXCEPTION, e.what()).c_str());
    } catch (...) {
        LOG4CXX_ERROR(orkDaemonLogger(), prefix << vor::messageText(MSG_UNKNOWN_EXCEPTION).c_str());
    }
    return false;
}

}  // namespace

OrkDaemon::OrkDaemon() : VorGenericDaemon("ork", 0) {}

bool OrkDaemon::parseArgs(int argc, char** argv) {
    // "::" marks an optional value.
    const bool goOn = readOptions(argc, argv, ":h::V::u:i:l:p:d:m:a:", OptionOrder::PERMUTED, true,
                                  [this](int option, const char* value) {
                                      switch (option) {
                                      case 'u': m_lumUrl = value; return true;
                                      case 'i': m_orkId = value; return true;
                                      case 'l': setLogConfigFile(value); return true;
                                      case 'p': m_clientPort = value; return true;
                                      case 'd': m_standalone = true; return true;
                                      case 'm': m_heapMmapMax = toLong(value); return true;
                                      case 'a': setApplicationName(value); return true;
                                      default: return false;
                                      }
                                  });
    if (!goOn) return false;
    if (!m_standalone && m_lumUrl.length() == 0) {
        refuseStart(argv[0], "no director to register with: give its address with -u <lum url>");
        return false;
    }
    return true;
}

void OrkDaemon::printUsage(const char* programName) {
    const char* slash = programName ? std::strrchr(programName, '/') : nullptr;
    const char* name = slash ? slash + 1 : (programName ? programName : "ork");
    std::printf("Usage: %s [-h] [-V] [-u <lum url>] [-l <log property file>] [-p [client port number]\n", name);
    std::fflush(stdout);
}

void OrkDaemon::takeStopSignals() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    // The waiting thread starts with every signal blocked, so it takes
    // nothing but what it waits for (the hang-up goes to the base's thread).
    sigset_t all, previous;
    sigfillset(&all);
    if (pthread_sigmask(SIG_BLOCK, &all, &previous) != 0) return;
    std::thread([stop] {
        int signal = 0;
        while (sigwait(&stop, &signal) == 0) {
            LOG4CXX_INFO(orkDaemonLogger(), "OrkDaemon : caught signal <" << signal << ">, shutting down.");
            OrkLumConnector::instance()->shutdown();
        }
    }).detach();
    sigset_t kept = previous;
    sigaddset(&kept, SIGTERM);
    sigaddset(&kept, SIGINT);
    pthread_sigmask(SIG_SETMASK, &kept, nullptr);
}

bool OrkDaemon::initApp() {
    // Before the generic start-up makes its threads, so that they all leave
    // the stop signals to the one thread that waits for them.
    takeStopSignals();
    driverName_ = fromEnvironment("ORK_SDK_TRANSPORT", transportDriver);
    driverArgument_ = fromEnvironment("ORK_SDK_TRANSPORT_ARG", transportArgument);
    driverOptions_ = fromEnvironment("ORK_SDK_TRANSPORT_OPT", transportOptions);
    // Without messaging the client listener cannot start, which startup reports.
    VorGenericDaemon::initApp();

    const char* container = std::getenv("ANK_CONTAINER_ID");
    if (container)
        LOG4CXX_INFO(orkDaemonLogger(), vor::formatMessage(MSG_STARTING_IN, m_orkId, container).c_str());
    else
        LOG4CXX_INFO(orkDaemonLogger(), vor::formatMessage(MSG_STARTING, m_orkId).c_str());
    initHeap();
    // How long a binding waits for its session's common data to be read back.
    const char* readLimit = std::getenv("ORK_COMMON_DATA_READ_TIMEOUT");
    if (readLimit && toLong(readLimit) > 0) SSN::setCommonDataReadLimit(std::chrono::seconds(toLong(readLimit)));
    VorXmlUtil::initialize();
    // Profiles read from here on carry the history library's settings.
    vor::setHistoryConfigMaker(&HistoryConfig::make);
    boundaryManager::BoundaryManager::instance()->init("ORK");

    tranzo::IODriver* io = create_IO_Driver(0, driverName_, driverArgument_, driverOptions_);
    frontend::ServingRules rules;
    rules.standalone = m_standalone;
    rules.application = applicationName();
    if (!m_standalone) rules.director = OrkLumConnector::instance();
    frontend::OrkFrontEnd::instance()->setRules(rules);
    ARMManager::instance()->setServingRules(m_standalone, applicationName());
    ARMManager::instance()->setShutdownRequest([this](bool failed) {
        if (failed) setStartFailed();
        return OrkLumConnector::instance()->shutdown();
    });
    frontend::OrkFrontEnd::instance()->init(m_clientPort, io);
    TepConnectionManager::instance()->init(io ? io->anyAddress() : ACE_CString());
    RUDResManager::instance()->init("ORK", true, false);
    BoundaryManagerHelper::instance()->init("ORK");
    if (!m_standalone) OrkLumConnector::instance()->init(m_lumUrl, m_orkId);
    return true;
}

void OrkDaemon::initHeap() {
    if (m_heapMmapMax != 0) {
        char value[256];
        std::snprintf(value, sizeof value, "%d", m_heapMmapMax);
        setenv("VOR_HEAP_MMAP_MAX", value, 1);
    }
    const char* reserve = std::getenv("VOR_HEAP_MMAP_MAX");
    LOG4CXX_DEBUG(orkDaemonLogger(), "OrkDaemon::initHeap() : VOR_HEAP_MMAP_MAX=" << (reserve ? reserve : "(unset)"));
    // Kept for the whole process: blocks made through it may be freed until the end.
    VorACE_Allocator* allocator = new (std::nothrow) VorACE_Allocator(false, true);
    if (allocator == nullptr) {
        errno = ENOMEM;
        return;
    }
    VorPrivate_Allocator::instance(allocator);
    ACE_Allocator::instance(allocator);
}

void OrkDaemon::failedStart(const char* where, const ACE_CString& text) {
    if (where) LOG4CXX_DEBUG(orkDaemonLogger(), where << text.c_str());
    raiseEvent(vor::EVENT_SYS_ORK_DOWN);
    setStartFailed();
}

void OrkDaemon::startup() {
    bool registered = false;
    const bool ran = runReported(STARTUP, [&] {
        frontend::OrkFrontEnd::instance()->startup();
        LOG4CXX_INFO(orkDaemonLogger(), STARTUP << vor::formatMessage(MSG_LISTENING, m_orkId,
                                                             frontend::OrkFrontEnd::instance()->getListenAddr())
                                              .c_str());
        TepConnectionManager* connections = TepConnectionManager::instance();
        connections->startup();
        ARMManager::instance()->setTepListener(*connections);
        ARMManager::instance()->startup();
        RUDResManager::instance()->start();
        // Known once registered with the orchestration layer; before that no
        // instance manager has been started.
        resmngr::takeStackHosts();
        boundaryManager::BoundaryManager::instance()->startup();
        BoundaryManagerHelper::instance()->startup();
        registered = m_standalone || OrkLumConnector::instance()->startup();
    });
    if (!ran) return failedStart(nullptr, "");
    if (!registered) {
        failedStart(STARTUP, "failed to start LUMCONNECTOR.");
        setStartFailed("the session manager could not register with its director at " + m_lumUrl +
                       " (its log says why)");
        return;
    }
    LOG4CXX_INFO(orkDaemonLogger(), STARTUP << vor::formatMessage(MSG_STARTED, m_orkId).c_str());
    raiseEvent(vor::EVENT_SYS_ORK_UP);
    OrkLumConnector::instance()->waitForShutdown();
}

int OrkDaemon::cleanup() {
    LOG4CXX_INFO(orkDaemonLogger(), vor::formatMessage(MSG_STOPPING, m_orkId).c_str());
    const bool clean = runReported(CLEANUP, [this] {
        PeriodicManagerSingleton::instance()->cleanup();
        frontend::OrkFrontEnd::instance()->cleanup();
        ARMManager::instance()->cleanup();
        RUDResManager::instance()->cleanup();
        TepConnectionManager::instance()->clean();
        BoundaryManagerHelper::instance()->cleanup();
        // Last of those the components registered with: each has taken its
        // own registrations back by now, so none is unknown to it.
        boundaryManager::BoundaryManager::instance()->cleanup();
        if (!m_standalone) OrkLumConnector::instance()->cleanup();
    });
    raiseEvent(clean ? vor::EVENT_SYS_ORK_DOWN_NORMAL : vor::EVENT_SYS_ORK_DOWN);
    // The catalogue ends with the generic clean-up: the last message is made first.
    const ACE_CString stopped = vor::formatMessage(MSG_STOPPED, m_orkId);
    const int result = VorGenericDaemon::cleanup();
    // Paired with VorXmlUtil::initialize in initApp.
    xercesc::XMLPlatformUtils::Terminate();
    LOG4CXX_INFO(orkDaemonLogger(), stopped.c_str());
    return result;
}

// The one daemon object, made before the process main runs.
const bool orkDaemonMade = [] {
    VorGenericDaemon::setInstance(new OrkDaemon());
    return true;
}();

}  // namespace ork
