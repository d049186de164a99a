#include "SessionAction.h"

#include "BaseSession.h"

namespace kelo {

SessionAction::SessionAction(const std::string& name, BaseSession* session, const std::string& context)
    : BaseAction(name, session ? session->getPhysicalConnection() : nullptr, context),
      IVorAPI2ORKSessionClient(nullptr) {
    if (tranzo::Proxy* proxy = session ? session->getProxy() : nullptr) BaseAction::setProxy(proxy);
}

SessionAction::SessionAction(const std::string& name, tranzo::Proxy* proxy, IPhysicalConnection* connection,
                             const std::string& context)
    : BaseAction(name, connection, context), IVorAPI2ORKSessionClient(nullptr) {
    if (proxy) BaseAction::setProxy(proxy);
}

void SessionAction::releaseMessagingReference() { IVorAPI2ORKSessionClient::release(); }

void SessionAction::bindSender(tranzo::Proxy* proxy) { IVorAPI2ORKSessionClient::setProxy(proxy); }

void SessionAction::sent(int result) {
    setLastCommError(result);
    validateConnection();
}

void SessionAction::notify(tranzo::Call* call, int32_t error) {
    sendCompleted(error);
    delete call;
}

}  // namespace kelo
