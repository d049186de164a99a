#include "ConnectionAction.h"

#include "ObjectLock.h"

namespace kelo {

namespace {
const char UNIT[] = "ConnectionAction";
}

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
