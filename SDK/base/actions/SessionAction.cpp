#include "SDK/base/actions/SessionAction.h"

#include <cstring>

namespace kelo {

SessionAction::SessionAction(const char* name, IActionSession* session, const std::string& context)
    : SessionAction(name, partsOf(session), context) {}

SessionAction::SessionAction(const char* name, const ActionSessionParts& parts, const std::string& context)
    : SessionAction(name, parts.proxy, parts.physicalConnection, context) {}

SessionAction::SessionAction(const char* name, tranzo::Proxy* proxy, IPhysicalConnection* connection,
                             const std::string& context)
    : BaseAction(name, connection, context), IVorAPI2ORKSessionClient(proxy) {
    // The shared count starts with the typed sender's reference; the
    // receiving side holds its own.
    IVorORK2APISession::CallCompletionImp::reference();
    if (proxy) holdProxy(proxy);
}

ActionSessionParts SessionAction::partsOf(IActionSession* session) {
    return session ? session->getActionParts() : ActionSessionParts();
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
