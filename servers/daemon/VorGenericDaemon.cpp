#include "servers/daemon/VorGenericDaemon.h"

#include "servers/daemon/LargeBlocksReturned.h"
#include "common/logging/ErrorLog.h"
#include "common/process/CloseDescriptors.h"
#include "common/events/EventNotification.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "base/LiveObjects.h"
#include "common/logging/Logging.h"
#include "base/VorException.h"
#include "common/wire/VorVersion.h"

#include <ace/ACE.h>
#include <ace/Init_ACE.h>
#include <ace/Get_Opt.h>
#include <ace/Log_Msg.h>
#include <log4cxx/logger.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <new>
#include <thread>
#include <unistd.h>


namespace {
VorGenericDaemon* daemonInstance = nullptr;
ACE_CString componentNameValue;
ACE_CString logConfigFileValue;
ACE_CString applicationNameValue;

log4cxx::LoggerPtr root() { return log4cxx::Logger::getRootLogger(); }

const char* orNull(const char* text) { return text ? text : "NULL"; }

// The thread that takes the hang-ups, and the flag that its last one ends
// it. Never destroyed: a process that ends without its clean-up must not
// meet a joinable thread at exit.
std::thread* hangupWatch = nullptr;
std::atomic<bool> hangupWatchEnding{false};

// Ended before the process cleans up, so that a late hang-up is never
// logged while the logging library is being torn down.
void stopHangupWatch() {
    if (hangupWatch == nullptr) return;
    hangupWatchEnding = true;
    // The hang-up is blocked in every thread: only the watch's wait takes it.
    pthread_kill(hangupWatch->native_handle(), SIGHUP);
    hangupWatch->join();
    delete hangupWatch;
    hangupWatch = nullptr;
}
}  // namespace

VorGenericDaemon::VorGenericDaemon(const ACE_CString& componentName, int32_t threadCount)
    : threadCount_(threadCount), componentName_(componentName) {}

VorGenericDaemon::~VorGenericDaemon() noexcept(false) {}

void VorGenericDaemon::setInstance(VorGenericDaemon* daemon) { daemonInstance = daemon; }
VorGenericDaemon* VorGenericDaemon::instance() { return daemonInstance; }
const ACE_CString& VorGenericDaemon::logConfigFile() { return logConfigFileValue; }
void VorGenericDaemon::setLogConfigFile(const ACE_CString& file) { logConfigFileValue = file; }
const ACE_CString& VorGenericDaemon::applicationName() { return applicationNameValue; }
void VorGenericDaemon::setApplicationName(const ACE_CString& name) { applicationNameValue = name; }

int VorGenericDaemon::processMain(int argc, char** argv) {
    VorGenericDaemon* daemon = daemonInstance;
    if (!daemon) return 0;
    returnLargeBlocksWhenFreed();
    daemon->setErrorMode();
    bool initialised = false;
    try {
        // A refused start ends the process without clean-up, with a status a
        // starter can tell from success (0 only for -h and -V).
        if (!daemon->parseArgs(argc, argv)) return daemon->exitStatus();
        initialised = daemon->initApp();
        if (!initialised) return daemon->exitStatus();
        daemon->startup();
    } catch (...) {
        daemon->setErrorMode();
        if (initialised) {
            try {
                daemon->cleanup();
            } catch (...) {
            }
        }
        std::exit(1);
    }
    try {
        daemon->setErrorMode();
        daemon->cleanup();
        const int status = daemon->startFailed_ ? 1 : 0;
        daemonInstance = nullptr;
        delete daemon;
        return status;
    } catch (...) {
        std::fprintf(stderr, "%s threw exception in cleanup.\n", daemon->getComponentName().c_str());
        std::fflush(stderr);
        daemonInstance = nullptr;
        try {
            delete daemon;
        } catch (...) {
            std::exit(2);
        }
        std::exit(1);
    }
}

bool VorGenericDaemon::readOptions(int argc, char** argv, const char* optionString, OptionOrder order,
                                   bool helpTakesValue,
                                   const std::function<bool(int option, const char* value)>& take) {
    ACE_Get_Opt options(argc, argv, optionString, 1, 0,
                        order == OptionOrder::IN_ORDER ? ACE_Get_Opt::RETURN_IN_ORDER : ACE_Get_Opt::PERMUTE_ARGS);
    takeHelpWord(options, helpTakesValue);
    int option;
    while ((option = options()) != EOF) {
        if (option == 'h') {
            printUsage(argv[0]);
            setExitStatus(0);
            return false;
        }
        if (option == 'V') {
            printVersion();
            setExitStatus(0);
            return false;
        }
        // A typo must not look like a help request to whoever started us.
        if (!take(option, options.opt_arg())) {
            refuseOption(option, options, argv[0]);
            return false;
        }
    }
    return true;
}

bool VorGenericDaemon::parseArgs(int argc, char** argv) {
    return readOptions(argc, argv, ":hVl:", OptionOrder::PERMUTED, false, [](int option, const char* value) {
        if (option != 'l') return false;
        setLogConfigFile(value);
        return true;
    });
}

void VorGenericDaemon::takeHelpWord(ACE_Get_Opt& options, bool helpTakesValue) {
    options.long_option(ACE_TEXT("help"), 'h', helpTakesValue ? ACE_Get_Opt::ARG_OPTIONAL : ACE_Get_Opt::NO_ARG);
}

void VorGenericDaemon::refuseStart(const char* programName, const char* reason) {
    std::fprintf(stderr, "%s: %s\n", componentName_.c_str(), reason);
    std::fflush(stderr);
    printUsage(programName);
    setExitStatus(1);
}

void VorGenericDaemon::setStartFailed(const ACE_CString& reason) {
    std::fprintf(stderr, "%s: %s\n", componentName_.c_str(), reason.c_str());
    std::fflush(stderr);
    setStartFailed();
}

void VorGenericDaemon::refuseOption(int parserResult, ACE_Get_Opt& options, const char* programName) {
    const char* slash = programName ? std::strrchr(programName, '/') : nullptr;
    const char* name = slash ? slash + 1 : (programName ? programName : componentName_.c_str());
    // The parser names a value's option in opt_opt, an unknown one only in last_option.
    const char* last = options.last_option();
    if (parserResult == ':')
        std::fprintf(stderr, "%s: the option -%c needs a value.\n", name, options.opt_opt());
    else if (last && std::strlen(last) > 1 && last[0] != '-')
        std::fprintf(stderr, "%s: unknown option --%s.\n", name, last);  // a long word, without its dashes
    else if (last && *last)
        std::fprintf(stderr, "%s: unknown option -%s.\n", name, last);
    else
        std::fprintf(stderr, "%s: unknown option.\n", name);
    std::fflush(stderr);
    printUsage(programName);
    setExitStatus(1);
}

bool VorGenericDaemon::initApp() {
    componentNameValue = componentName_;
    closeInheritedHandles();
    initLogging();
    initI18n();
    logVersion();
    registerSignalHandler();
    if (!initCommunicationLibrary()) return false;
    if (vor::EventNotificationSingleton::instance()->init("") < 0) {
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (error) vor::logError(root(), log4cxx::Level::getWarn(), *error);
    }
    LOG4CXX_DEBUG(root(), "Exit VorGenericDaemon::initApp()");
    return true;
}

void VorGenericDaemon::startup() {
    while (!stopFlag_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

int VorGenericDaemon::cleanup() {
    stopHangupWatch();
    vor::EventNotificationSingleton::instance()->fini();
    tranzo::fini();
    KeloI18n::instance()->cleanup();
    vor::releaseLogIndex();
    return ACE::fini();
}

void VorGenericDaemon::printUsage(const char*) {}

ACE_CString VorGenericDaemon::versionBanner() {
    return ACE_CString(vor::versionLine().c_str());
}

void VorGenericDaemon::printVersion() {
    std::printf("%s\n", versionBanner().c_str());
    std::fflush(stdout);
}

void VorGenericDaemon::logVersion() {
    LOG4CXX_DEBUG(root(), "Entered VorGenericDaemon::initApp()");
    LOG4CXX_INFO(root(), versionBanner().c_str() << "\n");
}

// There is no system error dialog on Linux to suppress.
void VorGenericDaemon::setErrorMode() {}

// One or two system calls: a descriptor at a time up to the limit (20,000
// here) was some 20,000 calls at every daemon's start.
void VorGenericDaemon::closeInheritedHandles() { closeDescriptorsAbove2(); }

void VorGenericDaemon::initLogging() { ::initLogging(logConfigFileValue, componentName_, applicationNameValue); }

const char* VorGenericDaemon::getLocale() { return nullptr; }

void VorGenericDaemon::initI18n() { KeloI18n::instance()->init(0, getLocale()); }

// A hang-up is logged and ignored, so a daemon started from a terminal keeps
// running when the terminal goes; a broken connection never kills a process.
// Its line gives the process's live counted objects, which the soak reads.
// The hang-up is blocked here, before any other thread exists, and taken by
// one waiting thread, so logging never runs inside a signal handler.
void VorGenericDaemon::registerSignalHandler() {
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t hangup;
    sigemptyset(&hangup);
    sigaddset(&hangup, SIGHUP);
    if (pthread_sigmask(SIG_BLOCK, &hangup, nullptr) != 0) return;
    hangupWatch = new (std::nothrow) std::thread([hangup] {
        int signal = 0;
        while (sigwait(&hangup, &signal) == 0 && !hangupWatchEnding) handle_signal(signal);
    });
}

void VorGenericDaemon::handle_signal(int signal) {
    LOG4CXX_INFO(root(), "VorGenericDaemon::handle_signal()" << " Caught signal <" << signal << ">");
    LOG4CXX_INFO(root(), "VorGenericDaemon::handle_signal() Counted objects alive in process " << getpid() << ": "
                                                                                              << live_objects::count());
}

void VorGenericDaemon::registerSigSegvHandler() {
    LOG4CXX_DEBUG(root(), "VorGenericDaemon::registerSigSegvHandler()" << " Entered ...");
    std::signal(SIGSEGV, [](int) { std::abort(); });
}

void VorGenericDaemon::handle_exception() {
    LOG4CXX_WARN(root(), "VorGenericDaemon::handle_exception()" << "Caught unexpected exception ...");
}

bool VorGenericDaemon::initCommunicationLibrary() {
    ACE::init();
    if (tranzo::init(threadCount_, driverName_, driverArgument_, driverOptions_) == 0) {
        ACE_LOG_MSG->priority_mask(LM_SHUTDOWN, ACE_Log_Msg::PROCESS);
        return true;
    }
    LOG4CXX_ERROR(root(), "VorGenericDaemon::initCommunicationLibrary() failed in tranzo::init("
                              << threadCount_ << ", " << orNull(driverName_) << ", " << orNull(driverArgument_) << ", "
                              << orNull(driverOptions_) << ")");
    return false;
}
