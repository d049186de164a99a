#include "LumOrkConnection.h"

#include "LumErrors.h"
#include "TextUtil.h"
#include "VorException.h"

#include <log4cxx/logger.h>

#include <cstdlib>

namespace {

log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("lum.orkManager.OrkConnection");
    return instance;
}

// The attribute read as a decimal (leading blanks and a sign allowed; no
// digits give 0), or 0 when the list is shorter.
long long decimalAttribute(const VorStringVector& attributes, size_t index) {
    return index < attributes.size() ? std::strtoll(attributes[index].c_str(), nullptr, 10) : 0;
}

}  // namespace

OrkConnection::OrkConnection(IOrkRegisterServer*, const ACE_CString& orkId, const ACE_CString& orkUrl,
                             int32_t version, const VorStringVector& attributes)
    : orkId_(orkId),
      orkUrl_(orkUrl),
      startTime_(decimalAttribute(attributes, 2)),
      pid_(static_cast<int32_t>(decimalAttribute(attributes, 0))),
      version_(version) {}

void OrkConnection::disconnect() {}

int32_t OrkConnection::ping() {
    return VOR_GUARDED([&]() -> int32_t {
        LOG4CXX_WARN(logger(), "OrkConnection::ping()" << ": " << "cannot ping ork " << orkUrl_.c_str());
        vor::throwError(lum::ORK_PING_FAILED, "", VOR_LOCATION, {toString(pid_), orkUrl_});
    });
}

int32_t OrkConnection::recordLogLevel(const ACE_CString& loggerName, int32_t level) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    logLevels_[loggerName] = level;
    return 0;
}

int32_t OrkConnection::dropRequest(const char* scope, const ACE_CString& appName) {
    LOG4CXX_DEBUG(logger(), scope << ": " << "No connection set up with ork for application " << appName.c_str()
                                  << ". orkId: " << orkId_.c_str() << ", orkUrl:" << orkUrl_.c_str());
    return 0;
}

int32_t OrkConnection::disableApp(IOrkCallBack*, const ACE_CString&, const ACE_CString& appName) {
    return dropRequest("OrkConnection::disableApp()", appName);
}

int32_t OrkConnection::shutdownApp(IOrkCallBack*, const ACE_CString&, const ACE_CString& appName) {
    return dropRequest("OrkConnection::shutdownApp()", appName);
}
