#include "servers/tep/daemon/settings/TepEnvironment.h"

#include "servers/tep/daemon/settings/SearchPath.h"
#include "base/TextUtil.h"
#include "base/VorLogger.h"
#include "base/VorUtil.h"

#include <ace/Guard_T.h>
#include <log4cxx/logger.h>

#include <cstdlib>
#include <unistd.h>

namespace {

VOR_LOGGER_REF(serviceManagerEnvironmentLogger, "tep.frontend.ServiceManager")

ACE_CString environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return ACE_CString(value ? value : "");
}

// The running program's own path: argv[0] may be a bare or relative name.
ACE_CString runningProgramPath() {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? ACE_CString(buffer, static_cast<size_t>(length)) : ACE_CString();
}

}  // namespace

namespace tep {

TepEnvironment& TepEnvironment::instance() {
    static TepEnvironment* environment = new TepEnvironment();
    return *environment;
}

TepEnvironment::TepEnvironment()
    : hostName_(vor::getHostName()), processId_(toString(static_cast<long>(getpid()))) {}

void TepEnvironment::setProgram(const ACE_CString& programPath) {
    ACE_GUARD(ACE_Recursive_Thread_Mutex, guard, lock_);
    programPath_ = programPath;
    hostName_ = vor::getHostName();
    processId_ = toString(static_cast<long>(getpid()));
}

ACE_CString TepEnvironment::getHostName() const {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, ACE_CString());
    return hostName_;
}

ACE_CString TepEnvironment::getPidNum() const {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, ACE_CString());
    return processId_;
}

ACE_CString TepEnvironment::getTepStartCmd() const {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, ACE_CString());
    return programPath_;
}

ACE_CString TepEnvironment::getKeloHome() const {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, ACE_CString());
    if (keloHome_.length() == 0) keloHome_ = environmentValue("KELO_HOME");
    return keloHome_;
}

void TepEnvironment::forgetEnvironment() {
    ACE_GUARD(ACE_Recursive_Thread_Mutex, guard, lock_);
    keloHome_.clear();
    envPath_.clear();
    envLibPath_.clear();
}

ACE_CString TepEnvironment::getEnvLibPath() const {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, ACE_CString());
    if (envLibPath_.length() == 0) {
        // Service processes find their libraries along LD_LIBRARY_PATH.
        envLibPath_ = environmentValue("LD_LIBRARY_PATH");
        LOG4CXX_DEBUG(serviceManagerEnvironmentLogger(), "ServiceManager::getEnvLibPath(): Initial LIBPATH: " << envLibPath_.c_str());
    }
    return envLibPath_;
}

ACE_CString TepEnvironment::getKELOVersionNum() const {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, ACE_CString());
    if (versionNum_.length() == 0) {
        versionNum_ = programPathPart(runningProgramPath(), 3);
        LOG4CXX_DEBUG(serviceManagerEnvironmentLogger(), "ServiceManager::getKELOVersionNum(): Kelo version num: " << versionNum_.c_str());
    }
    return versionNum_;
}

ACE_CString TepEnvironment::getKELOBinaryType() const {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, ACE_CString());
    if (binaryType_.length() == 0) {
        binaryType_ = programPathPart(runningProgramPath(), 2);
        LOG4CXX_DEBUG(serviceManagerEnvironmentLogger(), "ServiceManager::getKELOBinaryType(): Kelo binary type: " << binaryType_.c_str());
    }
    return binaryType_;
}

ACE_CString TepEnvironment::getEnvPath() const {
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, ACE_CString());
    if (envPath_.length() == 0) {
        envPath_ = serviceSearchPath(getKeloHome(), getKELOVersionNum(), getKELOBinaryType(),
                                     environmentValue("PATH"));
        LOG4CXX_DEBUG(serviceManagerEnvironmentLogger(), "ServiceManager::getEnvPath(): Initial PATH: " << envPath_.c_str());
    }
    return envPath_;
}

}  // namespace tep
