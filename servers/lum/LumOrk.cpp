#include "LumOrk.h"

#include "LumOrkManager.h"

#include <log4cxx/logger.h>

namespace {
log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("lum.orkManager.Ork");
    return instance;
}
}  // namespace

Ork::Ork(Ref<IApplication> application, const ACE_CString& registrationUrl, IOrkGoneCallBack* callback)
    : orkId_(OrkManager::newOrkId()),
      consumerId_(application ? application->getConsumerId() : ACE_CString()),
      registrationUrl_(registrationUrl),
      application_(application),
      callback_(callback) {}

int32_t Ork::logEvent(const char* operation) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    LOG4CXX_DEBUG(logger(), operation << ": " << "ORK(" << orkId_.c_str() << ") for consumer: " << consumerId_.c_str()
                                      << " : <" << operation << ">");
    return 0;
}

int32_t Ork::disableApp(const ACE_CString&, const ACE_CString&, bool& forwarded) {
    forwarded = false;
    return logEvent("Ork::disableApp");
}

int32_t Ork::shutdownApp(const ACE_CString&, const ACE_CString&, bool& forwarded) {
    forwarded = false;
    return logEvent("Ork::shutdownApp");
}

int32_t Ork::unregisterConsumer() { return logEvent("Ork::unregisterConsumer"); }
int32_t Ork::registerConsumer() { return logEvent("Ork::registerConsumer"); }
int32_t Ork::realloc(bool, bool, int32_t) { return logEvent("Ork::realloc"); }
Ref<IOrkConnection> Ork::getOrkConnection() { return Ref<IOrkConnection>(); }

int32_t Ork::request(Ref<ISdkConnectionContext> context) {
    logEvent("Ork::request");
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (context) pendingConnects_.push_back(context);
    return 0;
}

int32_t Ork::allocate(Ref<IXrmRes>&) { return logEvent("Ork::allocate"); }
int32_t Ork::provision() { return logEvent("Ork::provision"); }
int32_t Ork::run(IOrkRegisterServer*, const ACE_CString&, int32_t, const VorStringVector&) {
    return logEvent("Ork::run");
}
int32_t Ork::restart() { return logEvent("Ork::restart"); }
int32_t Ork::release() { return logEvent("Ork::_release"); }
int32_t Ork::unregister() { return logEvent("Ork::unregister"); }
int32_t Ork::recover(Ref<IXrmRes>) { return logEvent("Ork::recover"); }

int32_t Ork::restore(const ACE_CString& orkId) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    orkId_ = orkId;
    return 0;
}

ACE_CString Ork::getName() { return consumerId_; }

int32_t Ork::getOrkPid(int32_t& pid) {
    pid = 0;
    return 0;
}

int32_t Ork::getOrkUrl(ACE_CString&) { return 0; }

int32_t Ork::getAppName(ACE_CString& name) { return application_ ? application_->getName(name) : 0; }

int32_t Ork::getOrkId(ACE_CString& orkId) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    orkId = orkId_;
    return 0;
}

int32_t Ork::getOrkStartTime(int32_t&) { return 0; }
int32_t Ork::getOrkVersion(int32_t&) { return 0; }
int32_t Ork::recordLogLevel(const ACE_CString&, int32_t) { return 0; }
bool Ork::isConsumerRegistered() { return false; }
int32_t Ork::profileAccepted() { return logEvent("Ork::profileAccepted"); }
bool Ork::isWorkloadPending() { return application_ && application_->getSaveWorkload(); }

size_t Ork::pendingConnectCount() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return pendingConnects_.size();
}
