#include "LumApplication.h"

#include "LumErrors.h"
#include "VorException.h"

#include <log4cxx/logger.h>

namespace {
log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("lum.configManager.LumApplication");
    return instance;
}
}  // namespace

Application::Application(const ACE_CString& name, const ACE_CString& consumerId, const ACE_CString& profileXml,
                         const ACE_CString& status, bool preStart)
    : name_(name), consumerId_(consumerId), profileXml_(profileXml), status_(status), preStart_(preStart) {}

int32_t Application::getName(ACE_CString& name) {
    name = name_;
    return 0;
}

ACE_CString Application::getConsumerId() { return consumerId_; }

int32_t Application::getProfileXml(ACE_CString& profileXml) {
    profileXml = profileXml_;
    return 0;
}

Ref<IOrk> Application::getOrk() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return ork_;
}

int32_t Application::setOrk(const Ref<IOrk>& ork) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!ork_) ork_ = ork;
    return 0;
}

bool Application::isEnabled() { return status_ == "enabled" || status_ == "enabledsaveworkload"; }

bool Application::isPreStartApplication() { return preStart_; }

bool Application::getSaveWorkload() { return status_ == "enabledsaveworkload" || status_ == "disabledsaveworkload"; }

int32_t Application::requestOrk(Ref<ISdkConnectionContext> context) {
    return VOR_GUARDED([&]() -> int32_t {
        if (!isEnabled()) {
            LOG4CXX_WARN(logger(), "Application::requestOrk()" << ": " << "Application: " << name_.c_str() << " is "
                                                               << "disabled");
            vor::throwError(lum::APPLICATION_NOT_SERVED, "", VOR_LOCATION, {name_, "disabled"});
        }
        Ref<IOrk> ork = getOrk();
        if (!ork) return 0;
        const int32_t result = ork->request(context);
        if (result < 0) vor::rethrowError(vor::takeLastError());
        return 0;
    });
}

int32_t Application::releaseOrk() {
    Ref<IOrk> ork = getOrk();
    if (ork) {
        ACE_CString orkId;
        ork->getOrkId(orkId);
        LOG4CXX_DEBUG(logger(), "Application::releaseOrk()" << ": " << "ORK(" << orkId.c_str() << ") released by app: "
                                                            << name_.c_str());
    }
    return 0;
}
