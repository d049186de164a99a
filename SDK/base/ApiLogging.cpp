/*
 * Sets up log4cxx for the API from a configuration file or, when none is found, from a built-in
 * layout and log file. The environment yields a candidate name, its ".xml" variant is tried first,
 * and a file that exists is handed on to be watched for changes. Host name and process id are
 * published as environment variables before that. An exception raised while log4cxx is being
 * configured is swallowed.
 */
#include "ApiLogging.h"

#include "Logging.h"
#include "VorUtil.h"

#include <log4cxx/fileappender.h>
#include <log4cxx/helpers/loglog.h>
#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>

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

// The first variable counts only if its file exists; the path under KELO_HOME is returned
// unchecked, so the caller must test it. An empty result means there is no candidate.
std::string chooseConfigFile() {
    const std::string own = environment("KELOAPI_LOG_CONFIG_FILENAME");
    if (fileExists(own)) return own;
    const std::string home = environment("KELO_HOME");
    if (!home.empty()) return home + "/conf/api.log4j.properties";
    return std::string();
}

std::string xmlNameOf(const std::string& name) {
    // The size test comes first because the subtraction would wrap for names shorter than the
    // suffix. "api.log4j.properties" becomes "api.log4j.properties.xml", while "a.xml" stays as it
    // is.
    const bool isXml = name.size() >= XML_SUFFIX.size() &&
                       name.compare(name.size() - XML_SUFFIX.size(), XML_SUFFIX.size(), XML_SUFFIX) == 0;
    return isXml ? name : name + XML_SUFFIX;
}

// log4cxx 1.0 has no "%Q"/"%Z": this layout prints the same date text.
void configureDefault(const std::string& host, const std::string& pid) {
    auto layout = std::make_shared<log4cxx::PatternLayout>("%d{yyyy-MM-dd HH:mm:ss.SSS zzz} %p [" + pid +
                                                           ":%t] %c - %m%n");
    auto appender = std::make_shared<log4cxx::FileAppender>(layout, "api." + host + ".log", true);
    log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
    root->addAppender(appender);
    root->setLevel(log4cxx::Level::getInfo());
}
}  // namespace

void configureApiLogging() {
    const std::string name = chooseConfigFile();
    const std::string host = vor::getHostName().c_str();
    const std::string pid = vor::getPidString().c_str();
    // Must precede the configuration: log4cxx can replace ${log4cxx_hostname} in a configuration
    // file from the environment while reading it.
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
