#include "servers/lum/orks/LumSdkConnectionContext.h"

#include "interfaces/client/IVorAPIConnectResp.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <memory>

namespace {

VOR_LOGGER(lumSdkConnectionContextLogger, "lum.orkManager.Ork")

// What a typed sender answers without a proxy.
const int32_t NO_SENDER = -9;

tranzo::Proxy* referencedProxy(IVorAPIConnectRespClient* sender) {
    tranzo::Proxy* proxy = sender ? sender->getProxy() : nullptr;
    return proxy ? proxy->reference() : nullptr;
}

// A block holding a copy of the bytes.
ACE_Message_Block* blockOf(const char* bytes, size_t length) {
    ACE_Message_Block* block = new ACE_Message_Block(length);
    if (length > 0) block->copy(bytes, length);
    return block;
}

struct BlockRelease {
    void operator()(ACE_Message_Block* block) const { block->release(); }
};
typedef std::unique_ptr<ACE_Message_Block, BlockRelease> Block;

}  // namespace

SdkConnectionContext::SdkConnectionContext(const ACE_CString& connectionId, const ACE_CString& contextId,
                                           const ACE_CString& userName, const VorData& token,
                                           Ref<IApplication> application, IVorAPIConnectRespClient* sender,
                                           bool isReconnect)
    : isReconnect_(isReconnect),
      respClient_(sender),
      proxy_(referencedProxy(sender)),
      connectionId_(connectionId),
      contextId_(contextId),
      token_(token),
      userName_(userName),
      application_(application) {
    if (respClient_) respClient_->reference();
}

SdkConnectionContext::~SdkConnectionContext() {
    if (respClient_) respClient_->release();
    if (proxy_) proxy_->release();
}

void SdkConnectionContext::sdkReply(const ACE_CString& url) {
    const char* scope = "SdkConnectionContext::sdkReply()";
    VorStringVector attributes;
    attributes.push_back(url);
    attributes.push_back(userName_);
    ACE_CString profile;
    if (application_ && application_->getAppProfile(profile) < 0) delete vor::takeLastError();
    const Block token(blockOf(token_.data(), token_.length()));
    if (isReconnect_) {
        if (respClient_) respClient_->reconnectionEstablished(connectionId_, &attributes, token.get());
        LOG4CXX_DEBUG(lumSdkConnectionContextLogger(), scope << ": " << "Connection Id: " << connectionId_.c_str() << ", ORK url: "
                                      << url.c_str() << "\n Profile:\n" << profile.c_str());
        return;
    }
    // The profile travels with its terminating NUL.
    const Block appProfile(blockOf(profile.c_str(), profile.length() + 1));
    if (respClient_)
        respClient_->connectionEstablished(contextId_, connectionId_, &attributes, token.get(), appProfile.get());
    LOG4CXX_DEBUG(lumSdkConnectionContextLogger(), scope << ": " << "Context Id: " << contextId_.c_str() << "Connection Id: "
                                  << connectionId_.c_str() << ", ORK url: " << url.c_str() << "\n Profile:\n"
                                  << profile.c_str());
}

int32_t SdkConnectionContext::sdkReply(const IVorErrorInfo* error) {
    LOG4CXX_DEBUG(lumSdkConnectionContextLogger(), "SdkConnectionContext::sdkReply()" << ": " << "API connectionFailed. Context Id: "
                                                               << contextId_.c_str());
    if (!respClient_) return NO_SENDER;
    return isReconnect_ ? respClient_->reconnectionFailed(connectionId_, error)
                        : respClient_->connectionFailed(contextId_, error);
}
