#include "CloseSession.h"

namespace kelo {

CloseSession::CloseSession(tranzo::Proxy* proxy, IPhysicalConnection* connection, int32_t closeFlag)
    : SessionAction("CloseSession", proxy, connection, CONTEXT), closeFlag_(closeFlag) {}

void CloseSession::execute() {
    setState(ACTION_EXECUTING);
    sent(IVorAPI2ORKSessionClient::close(closeFlag_));
}

void CloseSession::closeReturn() {
    try {
        completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
        // Runs on a messaging thread.
    }
}

}  // namespace kelo
