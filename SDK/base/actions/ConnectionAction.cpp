#include "SDK/base/actions/ConnectionAction.h"


namespace kelo {

ConnectionAction::ConnectionAction(const char* name, tranzo::Proxy* proxy, IPhysicalConnection* connection,
                                   const std::string& context)
    : BaseAction(name, connection, context), IVorAPI2ORKConnectionClient(proxy) {
    // The shared count starts with the typed sender's reference; the
    // receiving side holds its own.
    IVorORK2APIConnection::CallCompletionImp::reference();
    if (proxy) holdProxy(proxy);
}

void ConnectionAction::releaseMessagingReference() {
    IVorORK2APIConnection::CallCompletionImp::release();
    IVorAPI2ORKConnectionClient::release();
}

void ConnectionAction::bindSender(tranzo::Proxy* proxy) { IVorAPI2ORKConnectionClient::setProxy(proxy); }

void ConnectionAction::notify(tranzo::Call* call, int32_t error) {
    sendCompleted(error);
    delete call;
}

}  // namespace kelo
