#include "SessionAction.h"

#include "BaseSession.h"
#include "ObjectLock.h"

namespace kelo {

namespace {
const char UNIT[] = "SessionAction";
}

SessionAction::SessionAction(const std::string& name, BaseSession* session, const std::string& context)
    : BaseAction(name, session ? session->getPhysicalConnection() : nullptr, context),
      IVorAPI2ORKSessionClient(nullptr) {
    if (tranzo::Proxy* proxy = session ? session->getProxy() : nullptr) BaseAction::setProxy(proxy);
}

void SessionAction::releaseMessagingReference() { IVorAPI2ORKSessionClient::release(); }

void SessionAction::bindSender(tranzo::Proxy* proxy) { IVorAPI2ORKSessionClient::setProxy(proxy); }

void SessionAction::sent(int result) {
    setLastCommError(result);
    validateConnection();
}

void SessionAction::notify(tranzo::Call* call, int32_t error) {
    try {
        if (error == 0) {
            ObjectLock lock(objectLock(), UNIT, __LINE__);
            if (BaseAction::getState() == ACTION_EXECUTING) BaseAction::setState(ACTION_SENT);
        }
        setLastCommError(error);
        validateConnection();
    } catch (...) {
        // Runs on a messaging thread: the failure stays with the action's state.
    }
    delete call;
}

}  // namespace kelo
