/*
 * Builds the socket paths and record keys that belong to a service name, tests folders for write
 * access, and maps states to and from their words on the wire.
 */
#include "platform/svcctl/SvcInternal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace svc {

const char* const kServicesKey = "SYSTEM\\CurrentControlSet\\Services";

std::string runFolder()
{
    const char* sysconf = std::getenv("KELO_SYSCONF");
    // An empty variable counts as unset. With "/tmp/k" the socket of "web" is
    // "/tmp/k/run/web.sock".
    std::string base = sysconf && *sysconf ? sysconf : "/etc/kelo";
    return base + "/run";
}

std::string socketPath(const std::string& name) { return runFolder() + "/" + name + ".sock"; }

std::string serviceKey(const std::string& name) { return std::string(kServicesKey) + "\\" + name; }

bool mayWrite(const std::string& folder)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0)
        return false;
    if ((st.st_mode & 0222) == 0)
        return false;
    return ::access(folder.c_str(), W_OK) == 0;
}

uint32_t stateFromName(const std::string& text)
{
    if (text == "RUNNING")
        return SERVICE_RUNNING;
    if (text == "START_PENDING")
        return SERVICE_START_PENDING;
    if (text == "STOP_PENDING")
        return SERVICE_STOP_PENDING;
    // Unrecognised text reads as stopped, matching the default in stateName.
    return SERVICE_STOPPED;
}

const char* stateName(uint32_t state)
{
    switch (state) {
    case SERVICE_RUNNING: return "RUNNING";
    case SERVICE_START_PENDING: return "START_PENDING";
    case SERVICE_STOP_PENDING: return "STOP_PENDING";
    default: return "STOPPED";
    }
}

}  // namespace svc
