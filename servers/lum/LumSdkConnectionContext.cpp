#include "LumSdkConnectionContext.h"

#include <log4cxx/logger.h>

namespace {
log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("lum.orkManager.Ork");
    return instance;
}
// What a typed sender answers without a proxy.
const int32_t NO_SENDER = -9;
}  // namespace

SdkConnectionContext::SdkConnectionContext(const ACE_CString& connectionId, const ACE_CString& contextId,
                                           const ACE_CString& userName, const VorData& token,
                                           Ref<IApplication> application, IVorAPIConnectRespClient* sender,
                                           bool isReconnect)
    : isReconnect_(isReconnect),
      respClient_(sender),
      connectionId_(connectionId),
      contextId_(contextId),
      token_(token),
      userName_(userName),
      application_(application) {}

void SdkConnectionContext::sdkReply(const ACE_CString& url) {
    LOG4CXX_DEBUG(logger(), "SdkConnectionContext::sdkReply()" << ": " << "Context Id: " << contextId_.c_str()
                                                               << "Connection Id: " << connectionId_.c_str()
                                                               << ", ORK url: " << url.c_str());
}

int32_t SdkConnectionContext::sdkReply(const IVorErrorInfo*) {
    LOG4CXX_DEBUG(logger(), "SdkConnectionContext::sdkReply()" << ": " << "API connectionFailed. Context Id: "
                                                               << contextId_.c_str());
    return NO_SENDER;
}
