// Where a replay log and its script go, and what they are called.
#include "servers/tep/daemon/replay/SerlManager.h"

#include "common/files/MakeDirectories.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/settings/TepEnvironment.h"
#include "base/VorException.h"
#include "base/VorUtil.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdio>
#include <ctime>

namespace tep {

namespace {

// The directory creator's code: a name that cannot be a path part fails as a
// directory that cannot be made.
const int32_t DIRECTORY_FAILED = static_cast<int32_t>(0x8900ea62);

bool breaksName(const ACE_CString& name) {
    for (size_t i = 0; i < name.length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '/' || c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

// The application and service names come from requests: each must be one
// ordinary directory name below work/serl.
void checkDirectoryName(const ACE_CString& directory, const ACE_CString& name) {
    if (name.length() == 0 || name == "." || name == ".." || breaksName(name))
        vor::throwError(DIRECTORY_FAILED, "", VOR_LOCATION,
                        vor::ArgList{directory + name, "the name is empty, . or .., or holds / or a control character"});
}

// The host and the process id the service reported only go into the base name.
void checkNamePart(const ACE_CString& directory, const ACE_CString& part) {
    if (breaksName(part))
        vor::throwError(DIRECTORY_FAILED, "", VOR_LOCATION,
                        vor::ArgList{directory + part, "the name part holds / or a control character"});
}

bool pathExists(const ACE_CString& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

ACE_CString timeStamp() {
    timeval now{};
    gettimeofday(&now, nullptr);
    const time_t seconds = now.tv_sec;
    tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%d-%02d-%02d.%02dh.%02dm.%02ds.%03dms", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 1000));
    return text;
}

}  // namespace

void SerlManager::makeReplayLogPath(const ServiceProperty& property, ACE_CString& directory, ACE_CString& baseName) {
    const ACE_CString home = TepEnvironment::instance().getKeloHome();
    ACE_CString path = home.length() > 0 ? home + "/" : ACE_CString("./");
    path += "work/";
    vor::makeDirectories(path);
    path += "serl/";
    vor::makeDirectories(path);
    checkDirectoryName(path, property.getApplicationName());
    path += property.getApplicationName() + "/";
    vor::makeDirectories(path);
    checkDirectoryName(path, property.getServiceName());
    path += property.getServiceName() + "/";
    vor::makeDirectories(path);

    const ACE_CString host = vor::getHostName();
    checkNamePart(path, host);
    checkNamePart(path, property.getSiProcessId());
    directory = path;
    baseName = property.getApplicationName() + "." + property.getServiceName() + "." + host + "." +
               property.getSiProcessId() + "." + timeStamp();
    // A second log within the same millisecond gets a number of its own
    // instead of being appended to the first.
    const ACE_CString stamped = baseName;
    for (int number = 1; pathExists(directory + baseName + ".serl"); ++number) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%d", number);
        baseName = stamped + suffix;
    }
}

}  // namespace tep
