#include "InitSession.h"

#include "BaseSession.h"

namespace kelo {

InitSession::InitSession(BaseSession* session)
    : SessionAction("InitSession", session, CONTEXT), stubName_(session ? session->getStubName() : std::string()) {}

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

}  // namespace kelo
