#include "ConnectionAction.h"


namespace kelo {

ConnectionAction::ConnectionAction(const std::string& name, tranzo::Proxy* proxy, IPhysicalConnection* connection,
                                   const std::string& context)
    : BaseAction(name, connection, context), IVorAPI2ORKConnectionClient(nullptr) {
    if (proxy) BaseAction::setProxy(proxy);
}

void ConnectionAction::releaseMessagingReference() { IVorAPI2ORKConnectionClient::release(); }

void ConnectionAction::bindSender(tranzo::Proxy* proxy) { IVorAPI2ORKConnectionClient::setProxy(proxy); }

void ConnectionAction::sent(int result) {
    setLastCommError(result);
    validateConnection();
}

void ConnectionAction::notify(tranzo::Call* call, int32_t error) {
    sendCompleted(error);
    delete call;
}

}  // namespace kelo
