#include "resource/ProcessEnvironment.h"

#include <cstdlib>
#include <mutex>

namespace resmngr {

namespace {
std::mutex& environmentLock() {
    static std::mutex lock;
    return lock;
}
}  // namespace

ACE_CString getEnvironment(const char* name) {
    std::lock_guard<std::mutex> guard(environmentLock());
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool findEnvironment(const char* name, ACE_CString& value) {
    std::lock_guard<std::mutex> guard(environmentLock());
    const char* found = std::getenv(name);
    if (found) value = found;
    return found != nullptr;
}

bool setEnvironment(const char* name, const ACE_CString& value) {
    std::lock_guard<std::mutex> guard(environmentLock());
    return ::setenv(name, value.c_str(), 1) == 0;
}

}  // namespace resmngr
