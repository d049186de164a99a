#include "common/logging/Logging.h"

#include "common/logging/LogIndex.h"
#include "base/TextUtil.h"
#include "base/VorUtil.h"

#include <log4cxx/basicconfigurator.h>
#include <log4cxx/fileappender.h>
#include <log4cxx/helpers/filewatchdog.h>
#include <log4cxx/helpers/loglog.h>
#include <log4cxx/helpers/pool.h>
#include <log4cxx/logmanager.h>
#include <log4cxx/patternlayout.h>
#include <log4cxx/propertyconfigurator.h>
#include "common/logging/OwnerOnlyRollingFileAppender.h"
#include "common/logging/RollingPolicies.h"
#include <log4cxx/xml/domconfigurator.h>

#include <cstdlib>
#include <memory>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// log4cxx 1.0 has no "%Q"/"%Z" date specifiers; this pattern prints the same
// text: date, time with milliseconds and the zone name.
const char* const DEFAULT_PATTERN = "%d{yyyy-MM-dd HH:mm:ss.SSS zzz} %p [${log4cxx_pid}:%t] %c - %m%n";
const long WATCH_DELAY_MS = 10000;

bool exists(const ACE_CString& path) {
    struct stat st;
    return path.length() > 0 && stat(path.c_str(), &st) == 0;
}

ACE_CString env(const char* name) {
    const char* value = std::getenv(name);
    return ACE_CString(value ? value : "");
}

void configureFrom(const ACE_CString& file) {
    if (file.length() >= 3 && file.substring(file.length() - 3) == "xml")
        log4cxx::xml::DOMConfigurator::configure(file.c_str());
    else
        log4cxx::PropertyConfigurator::configure(file.c_str());
    vor::keepConfiguredRollingPoliciesToTheEnd();
}

// Re-applies a per-process override file whenever it appears or changes.
class VorPropertyWatchdog : public log4cxx::helpers::FileWatchdog {
public:
    explicit VorPropertyWatchdog(const ACE_CString& file)
        : log4cxx::helpers::FileWatchdog(log4cxx::File(file.c_str())), file_(file) {}

protected:
    void doOnChange() override { configureFrom(file_); }

private:
    ACE_CString file_;
};

void configureDefault(const ACE_CString& logFile) {
    ACE_CString pattern(DEFAULT_PATTERN);
    size_t at = pattern.find("${log4cxx_pid}");
    if (at != ACE_CString::npos)
        pattern = pattern.substring(0, at) + vor::getPidString() + pattern.substring(at + 14);
    try {
        auto layout = std::make_shared<log4cxx::PatternLayout>(pattern.c_str());
        auto appender = std::make_shared<vor::OwnerOnlyRollingFileAppender>();
        appender->setFile(logFile.c_str());
        appender->setMaxBackupIndex(10);
        appender->setMaxFileSize("100MB");
        appender->setLayout(layout);
        log4cxx::helpers::Pool pool;
        appender->activateOptions(pool);
        log4cxx::Logger::getRootLogger()->addAppender(appender);
    } catch (const std::exception&) {
        log4cxx::BasicConfigurator::configure();
    }
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getInfo());
}

// The logging library makes each level on its first use, behind a guard whose
// fast path (not built with the thread sanitizer) that sanitizer cannot see:
// made here, before the process starts its threads, no thread makes one while
// another reads it, and each outlives what is made after it.
void makeEveryLevel() {
    log4cxx::Level::getOff();
    log4cxx::Level::getFatal();
    log4cxx::Level::getError();
    log4cxx::Level::getWarn();
    log4cxx::Level::getInfo();
    log4cxx::Level::getDebug();
    log4cxx::Level::getTrace();
    log4cxx::Level::getAll();
}

// Set once by initLogging, before the process starts its threads.
ACE_CString logFolderFound;

}  // namespace

ACE_CString logFolder() { return logFolderFound; }

void removeEmptyLogFiles() {
    for (const log4cxx::AppenderPtr& appender : log4cxx::Logger::getRootLogger()->getAllAppenders()) {
        const auto file = log4cxx::cast<log4cxx::FileAppender>(appender);
        if (!file) continue;
        const std::string path = file->getFile();
        struct stat info {};
        // Only a plain file of no bytes: what the appender made and never wrote to.
        if (!path.empty() && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0)
            ::unlink(path.c_str());
    }
}

void watchLoggingConfiguration(const ACE_CString& file, long delayMs) {
    // Held until exit, and stopped there before the logging library's own
    // objects go, so its thread never touches them after they are destroyed:
    // those objects are made first, and the holder after them goes before them.
    auto watchdog = std::make_unique<VorPropertyWatchdog>(file);
    log4cxx::Logger::getRootLogger();
    log4cxx::helpers::LogLog::debug(LOG4CXX_STR("watching a logging configuration file"));
    static std::vector<std::unique_ptr<VorPropertyWatchdog>> watchdogs;
    watchdog->setDelay(delayMs);
    watchdog->start();
    watchdogs.push_back(std::move(watchdog));
}

void initLogging(const ACE_CString& configFile, const ACE_CString& component, const ACE_CString& application) {
    makeEveryLevel();
    const ACE_CString host = vor::getHostName();
    const ACE_CString pid = vor::getPidString();

    setenv("log4cxx_pid", pid.c_str(), 1);
    setenv("log4cxx_hostname", host.c_str(), 1);
    if (application.length() > 0) setenv("log4cxx_appname", application.c_str(), 1);

    // Logs are their owner's alone, like the stack's other files.
    mode_t previousMask = umask(0077);

    // The repository service keeps its logs and configuration in the orchestration tree.
    bool useOrchestrationTop = component == "fam" || component == "bax";
    ACE_CString top;
    if (useOrchestrationTop) {
        top = env("ANK_TOP");
        if (top == env("KELO_HOME")) useOrchestrationTop = false;
    }
    if (top.length() == 0) {
        useOrchestrationTop = false;
        top = env("KELO_HOME");
    }
    if (top.length() == 0 || !exists(top)) top = ".";

    ACE_CString logDir = top + "/" + (useOrchestrationTop ? "wardo/bax/log" : "logs");
    if (!exists(logDir))
        logDir = top + "/.";
    else
        logFolderFound = logDir;

    ACE_CString logFile;
    if (application.length() == 0) {
        logFile = logDir + "/" + component + "." + host + ".log";
    } else {
        ACE_CString base = logDir + "/" + component + "." + host + "." + application;
        int index = 0;
        if (component == "tep") {
            index = vor::chooseLogIndex(component, base, top + "/work/locks");
            setenv("log4cxx_autoindex", toString(index).c_str(), 1);
        }
        logFile = index > 0 ? base + "." + toString(index) + ".log" : base + ".log";
    }

    ACE_CString confDir = top + "/" + (useOrchestrationTop ? "wardo/bax/conf" : "conf");
    if (!exists(confDir)) confDir = ".";

    ACE_CString config = configFile;
    if (config.length() == 0 || !exists(config)) config = confDir + "/" + component + ".log4j.properties";

    if (exists(config + ".xml"))
        log4cxx::xml::DOMConfigurator::configure((config + ".xml").c_str());
    else if (exists(config))
        log4cxx::PropertyConfigurator::configure(config.c_str());
    else
        configureDefault(logFile);
    vor::keepConfiguredRollingPoliciesToTheEnd();

    try {
        watchLoggingConfiguration(confDir + "//log4j.properties." + pid, WATCH_DELAY_MS);
        watchLoggingConfiguration(confDir + "//log4j.properties." + pid + ".xml", WATCH_DELAY_MS);
    } catch (const std::exception&) {
        // A watchdog that cannot start ends the set-up here.
    }
    umask(previousMask);
}
