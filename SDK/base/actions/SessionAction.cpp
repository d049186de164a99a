#include "SDK/base/actions/SessionAction.h"

#include "SDK/base/contracts/IActionSession.h"

#include <cstring>

namespace kelo {

SessionAction::SessionAction(const char* name, IActionSession* session, const std::string& context)
    : BaseAction(name, session ? session->getPhysicalConnection() : nullptr, context),
      IVorAPI2ORKSessionClient(nullptr) {
    // The shared count starts with the typed sender's reference; the
    // receiving side holds its own.
    IVorORK2APISession::CallCompletionImp::reference();
    if (tranzo::Proxy* proxy = session ? session->getProxy() : nullptr) bindProxy(proxy);
}

SessionAction::SessionAction(const char* name, tranzo::Proxy* proxy, IPhysicalConnection* connection,
                             const std::string& context)
    : BaseAction(name, connection, context), IVorAPI2ORKSessionClient(nullptr) {
    IVorORK2APISession::CallCompletionImp::reference();
    if (proxy) bindProxy(proxy);
}

void SessionAction::releaseMessagingReference() {
    IVorORK2APISession::CallCompletionImp::release();
    IVorAPI2ORKSessionClient::release();
}

void SessionAction::bindSender(tranzo::Proxy* proxy) { IVorAPI2ORKSessionClient::setProxy(proxy); }

bool SessionAction::onlyTraced(const char* callback) {
    if (std::strcmp(callback, "taskPersisted") != 0 && std::strcmp(callback, "returnAttributes") != 0) return false;
    LOG4CXX_TRACE(actionLogger(), getName() << " : " << callback);
    return true;
}

void SessionAction::notify(tranzo::Call* call, int32_t error) {
    sendCompleted(error);
    delete call;
}

}  // namespace kelo
