#include "servers/repositoryService/bax/RepositoryDaemon.h"

#include "servers/repositoryService/bax/BaxErrors.h"
#include "common/events/EventCodes.h"
#include "common/events/EventNotification.h"
#include "servers/repositoryService/bax/RepositoryService.h"
#include "common/process/VorAnkUtils.h"
#include "base/VorException.h"
#include "base/VorUtil.h"
#include "servers/repositoryService/bax/storage/baxmanagerutils.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const PORT_REASON =
    "Invalid value specified for BAX port. Port must be a number in the range of 1 - 65535.";

const char* environment(const char* name) { return std::getenv(name); }

}  // namespace

int32_t RepositoryDaemon::leadingNumber(const char* text) { return static_cast<int32_t>(std::atoi(text)); }

void RepositoryDaemon::readEnvironment() {
    Settings& s = settings_;
    if (const char* value = environment("REPOSITORY_SERVICE_PORT")) s.portText = value;
    if (const char* value = environment("BAX_LOG_PROPERTY_FILE")) s.logConfigFile = value;
    if (const char* value = environment("BAX_STORAGE_DIR")) s.storageRoot = value;
    if (const char* value = environment("REPOSITORY_CACHE_SIZE")) s.cacheSize = leadingNumber(value);
    if (const char* value = environment("REPOSITORY_CACHE_TIMEOUT")) s.cacheTimeout = leadingNumber(value);
    if (const char* value = environment("BAXDEPLOY_HOST_TIMEOUT")) s.hostTimeout = leadingNumber(value);
    if (const char* value = environment("BAX_AUDIT_LOG")) s.auditLog = strcasecmp(value, "ON") == 0;
}

void RepositoryDaemon::checkAndSetDefault() {
    Settings& s = settings_;
    const char* ankTopValue = environment("ANK_TOP");
    const ACE_CString ankTop = ankTopValue ? ankTopValue : "";
    const char* homeValue = environment("KELO_HOME");
    ACE_CString home = homeValue ? homeValue : "";
    if (home.length() == 0) {
        char directory[512];
        home = getcwd(directory, sizeof directory) ? directory : ".";
    }
    if (ankTop.length() > 0 && VorAnkUtils::instance()->isGridMode()) {
        const ACE_CString base = ankTop + "/wardo/bax";
        const ACE_CString logDirectory = base + "/log";
        if (access(logDirectory.c_str(), F_OK) != 0) mkdir(logDirectory.c_str(), 0700);
        if (s.logConfigFile.length() == 0) s.logConfigFile = base + "/conf/bax.log4j.properties";
        if (s.storageRoot.length() == 0) s.storageRoot = base + "/.cache";
        return;
    }
    if (s.logConfigFile.length() == 0) s.logConfigFile = home + "/conf/bax.log4j.properties";
    if (s.storageRoot.length() == 0) s.storageRoot = home + "/.cache";
}

void RepositoryDaemon::validateSettings() {
    Settings& s = settings_;
    const ACE_CString host = vor::getHostName();
    const long port = vor::isInteger(s.portText) ? std::strtol(s.portText.c_str(), nullptr, 10) : 0;
    if (port < 1 || port > 65535) {
        vor::EventNotificationSingleton::instance()->triggerEventInterface(
            vor::EventInfo(vor::EVENT_SOA_BAX_EXIT_PORT, s.portText, host, PORT_REASON, "", ""));
        vor::throwError(bax::PORT_INVALID, "", VOR_LOCATION, {s.portText, host, PORT_REASON});
    }
    s.port = static_cast<int32_t>(port);
    if (baxmanagerutils::assertPath(s.storageRoot) == -1 || !vor::isReadWritable(s.storageRoot)) {
        const ACE_CString user = vor::getUserName();
        vor::EventNotificationSingleton::instance()->triggerEventInterface(
            vor::EventInfo(vor::EVENT_SOA_BAX_EXIT_STORAGE_DIR, s.storageRoot, host, user, "", ""));
        vor::throwError(bax::STORAGE_ROOT_INVALID, "", VOR_LOCATION, {s.storageRoot, host, user});
    }
    RepositoryService::instance()->setStorageRoot(s.storageRoot);
}
