#include "ServiceManager.h"

#include "SearchPath.h"
#include "VorUtil.h"

#include <log4cxx/logger.h>

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("tep.backend.ServiceManager");
    return instance;
}

ACE_CString environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return ACE_CString(value ? value : "");
}

ACE_CString programPath() {
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? ACE_CString(buffer, static_cast<size_t>(length)) : ACE_CString();
}

// The part of the path that is left when the last `dropped` parts are taken
// off, empty when the path has no more than that.
ACE_CString partBeforeLast(const ACE_CString& path, size_t dropped) {
    std::vector<ACE_CString> parts;
    size_t start = 0;
    while (start <= path.length()) {
        size_t slash = path.find('/', start);
        if (slash == ACE_CString::npos) slash = path.length();
        if (slash > start) parts.push_back(path.substring(start, slash - start));
        start = slash + 1;
    }
    return parts.size() > dropped ? parts[parts.size() - dropped - 1] : ACE_CString();
}

}  // namespace

namespace tep {

ServiceManager* ServiceManager::instance() {
    static ServiceManager manager;
    return &manager;
}

ServiceManager::ServiceManager() : keloHome_(environmentValue("KELO_HOME")), hostName_(vor::getHostName()) {
    const ACE_CString program = programPath();
    versionNum_ = partBeforeLast(program, 3);
    binaryType_ = partBeforeLast(program, 2);
    LOG4CXX_DEBUG(logger(), "ServiceManager::ServiceManager(): KELO version " << versionNum_.c_str() << ", binary type "
                                                                              << binaryType_.c_str());
    // Libraries are found along LD_LIBRARY_PATH here, so only the programs' folder goes into PATH.
    const ACE_CString binFolder = joinPath(joinPath(joinPath(keloHome_, versionNum_), binaryType_), "bin");
    envPath_ = joinSearchPath(binFolder, environmentValue("PATH"));
    LOG4CXX_DEBUG(logger(), "Initial PATH: " << envPath_.c_str());
    envLibPath_ = environmentValue("LD_LIBRARY_PATH");
    LOG4CXX_DEBUG(logger(), "Initial LIBPATH: " << envLibPath_.c_str());
}

}  // namespace tep
