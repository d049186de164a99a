#include "CloseSession.h"

namespace kelo {

namespace {
const char CLOSE_SESSION_UNIT[] = "CloseSession";
}

CloseSession::CloseSession(tranzo::Proxy* proxy, IPhysicalConnection* connection, int32_t closeFlags)
    : SessionAction("CloseSession",
                    required(proxy, "proxy != KELO_NULL_PTR [CloseSession::CloseSession]", CLOSE_SESSION_UNIT, __LINE__),
                    required(connection, "physicalConnection != KELO_NULL_PTR [CloseSession::CloseSession]", CLOSE_SESSION_UNIT,
                             __LINE__),
                    CONTEXT),
      closeFlags_(closeFlags) {}

void CloseSession::execute() {
    setState(ACTION_EXECUTING);
    // The manager ends the session on false and only detaches this client on true.
    const bool detachOnly = (closeFlags_ & 0x1) == 0;
    sent(IVorAPI2ORKSessionClient::close(detachOnly ? 1 : 0));
}

void CloseSession::closeReturn() {
    try {
        completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
        // Runs on a messaging thread.
    }
}

void CloseSession::answerNotExpected(const char* callback) {
    if (!onlyTraced(callback)) failUnexpected(callback, true);
}

}  // namespace kelo
