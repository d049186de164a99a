#include "SDK/base/actions/InitSession.h"

#include "SDK/base/contracts/IActionSession.h"

namespace kelo {

namespace {
const char INIT_SESSION_UNIT[] = "InitSession";
}

InitSession::InitSession(IActionSession* session)
    : InitSession(required(session, "session != KELO_NULL_PTR [InitSession::InitSession]", INIT_SESSION_UNIT, __LINE__), 0) {}

InitSession::InitSession(IActionSession* session, int)
    : SessionAction("InitSession",
                    required(session->getProxy(), "proxy != KELO_NULL_PTR [InitSession::InitSession]", INIT_SESSION_UNIT, __LINE__),
                    required(session->getPhysicalConnection(),
                             "physicalConnection != KELO_NULL_PTR [InitSession::InitSession]", INIT_SESSION_UNIT, __LINE__),
                    CONTEXT),
      stubName_(session->getStubName()) {}

void InitSession::execute() {
    setState(ACTION_EXECUTING);
    sent(IVorAPI2ORKSessionClient::init(ACE_CString(stubName_.c_str())));
}

void InitSession::initFinished() {
    try {
        completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
        // Runs on a messaging thread.
    }
}

void InitSession::answerNotExpected(const char* callback) {
    if (!onlyTraced(callback)) failUnexpected(callback, false);
}

}  // namespace kelo
