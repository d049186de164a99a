#include "SDK/base/core/ApiLogging.h"

#include "common/logging/Logging.h"
#include "base/VorUtil.h"

#include <log4cxx/fileappender.h>
#include <log4cxx/helpers/loglog.h>
#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelo {

namespace {
const long WATCH_DELAY_MS = 30000;
const std::string XML_SUFFIX = ".xml";

bool fileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string chooseConfigFile() {
    const std::string own = environment("KELOAPI_LOG_CONFIG_FILENAME");
    if (fileExists(own)) return own;
    const std::string home = environment("KELO_HOME");
    if (!home.empty()) return home + "/conf/api.log4j.properties";
    return std::string();
}

std::string xmlNameOf(const std::string& name) {
    const bool isXml = name.size() >= XML_SUFFIX.size() &&
                       name.compare(name.size() - XML_SUFFIX.size(), XML_SUFFIX.size(), XML_SUFFIX) == 0;
    return isXml ? name : name + XML_SUFFIX;
}

// Makes the folder and the missing ones above it; true when it is a folder.
bool makeFolders(const std::string& path, mode_t mode) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), mode);
    ::mkdir(path.c_str(), mode);
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), W_OK) == 0;
}

// The default log's folder: the installation's logs, else one of the
// user's own (the state folder of the desktop conventions), never the
// working folder, where a client would scatter logs. "" when none can be made.
std::string defaultLogFolder() {
    const std::string home = environment("KELO_HOME");
    if (!home.empty() && makeFolders(home + "/logs", 0755)) return home + "/logs";
    std::string state = environment("XDG_STATE_HOME");
    if (state.empty() || state[0] != '/') {
        std::string user = environment("HOME");
        if (user.empty()) {
            if (const passwd* entry = getpwuid(getuid())) user = entry->pw_dir ? entry->pw_dir : "";
        }
        if (user.empty() || user[0] != '/') return std::string();
        state = user + "/.local/state";
    }
    const std::string folder = state + "/kelo/logs";
    return makeFolders(folder, 0700) ? folder : std::string();
}

// log4cxx 1.0 has no "%Q"/"%Z": this layout prints the same date text.
void configureDefault(const std::string& host, const std::string& pid) {
    log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
    root->setLevel(log4cxx::Level::getInfo());
    const std::string folder = defaultLogFolder();
    if (folder.empty()) return;
    auto layout = std::make_shared<log4cxx::PatternLayout>("%d{yyyy-MM-dd HH:mm:ss.SSS zzz} %p [" + pid +
                                                           ":%t] %c - %m%n");
    // The log is its user's alone (0600), as the servers' logs are.
    const mode_t previousMask = umask(0077);
    auto appender = std::make_shared<log4cxx::FileAppender>(layout, folder + "/api." + host + ".log", true);
    umask(previousMask);
    root->addAppender(appender);
}
}  // namespace

void configureApiLogging() {
    const std::string name = chooseConfigFile();
    const std::string host = vor::getHostName().c_str();
    const std::string pid = vor::getPidString().c_str();
    setenv("log4cxx_hostname", host.c_str(), 1);
    setenv("log4cxx_pid", pid.c_str(), 1);
    try {
        // Without a name there is nothing to look for: an unrelated ".xml"
        // in the working folder is no configuration.
        const std::string xmlName = name.empty() ? std::string() : xmlNameOf(name);
        if (fileExists(xmlName))
            watchLoggingConfiguration(xmlName.c_str(), WATCH_DELAY_MS);
        else if (!fileExists(name))
            configureDefault(host, pid);
        else
            watchLoggingConfiguration(name.c_str(), WATCH_DELAY_MS);
    } catch (...) {
        log4cxx::helpers::LogLog::setQuietMode(true);
    }
}

}  // namespace kelo
