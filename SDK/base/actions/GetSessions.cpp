#include "SDK/base/actions/GetSessions.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/contracts/ISessionConnection.h"
#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/actions/SessionRefusal.h"

#include <cstring>

namespace kelo {

namespace {
const char GET_SESSIONS_UNIT[] = "GetSessions";
}

GetSessions::GetSessions(ISessionConnection* connection, IPhysicalConnection* physicalConnection)
    : ConnectionAction("GetSessions", connection->getProxy(), physicalConnection,
                       ISessionConnection::GET_SESSIONS_CONTEXT) {
    suspended_ = connection->getIsSuspended();
}

void GetSessions::execute() {
    ApiTraceScope trace("GetSessions::execute", actionLogger(), this);
    if (getIsSuspended()) {
        setState(ACTION_SUSPENDED);
        validateConnection();
        return;
    }
    setState(ACTION_EXECUTING);
    sent(IVorAPI2ORKConnectionClient::getSessions());
}

void GetSessions::getSessionsResult(corvCDRMarshal::Owned<SessionArray> sessionArray) {
    ApiTraceScope trace("GetSessions::getSessionsResult", actionLogger(), this);
    try {
        {
            ObjectLock lock(objectLock(), GET_SESSIONS_UNIT, __LINE__);
            sessions_ = std::move(sessionArray);
            // The connection refuses an absent list; an empty one stands for "none".
            if (!sessions_) sessions_.reset(new SessionArray());
        }
        completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
        // Runs on a messaging thread.
    }
}

void GetSessions::getSessionsFailed(corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    ApiTraceScope trace("GetSessions::getSessionsFailed", actionLogger(), this);
    try {
        // Held until the manager resumes the connection; nothing is signalled.
        if (hasMessageId(errorInfo.get(), NO_SYSTEM_RESOURCES)) {
            setState(ACTION_SUSPENDED);
            return;
        }
        failWithPeerError(errorInfo.get(), GET_SESSIONS_UNIT, __LINE__);
    } catch (...) {
    }
}

void GetSessions::suspend() {
    ApiTraceScope trace("GetSessions::suspend", actionLogger(), this);
    try {
        setIsSuspended(true);
    } catch (...) {
    }
}

void GetSessions::resume() {
    ApiTraceScope trace("GetSessions::resume", actionLogger(), this);
    try {
        setIsSuspended(false);
        if (BaseAction::getState() == ACTION_SUSPENDED) execute();
    } catch (...) {
    }
}

const SessionArray* GetSessions::getSessions() {
    ObjectLock lock(objectLock(), GET_SESSIONS_UNIT, __LINE__);
    return sessions_.get();
}

void GetSessions::getSessions(std::vector<uint32_t>& ids, std::vector<std::string>& names) {
    ObjectLock lock(objectLock(), GET_SESSIONS_UNIT, __LINE__);
    ids.clear();
    names.clear();
    if (!sessions_) return;
    ids = sessions_->ids;
    for (const ACE_CString& name : sessions_->texts) names.emplace_back(name.c_str(), name.length());
}

bool GetSessions::getIsSuspended() {
    ObjectLock lock(objectLock(), GET_SESSIONS_UNIT, __LINE__);
    return suspended_;
}

void GetSessions::setIsSuspended(bool suspended) {
    ObjectLock lock(objectLock(), GET_SESSIONS_UNIT, __LINE__);
    suspended_ = suspended;
}

void GetSessions::answerNotExpected(const char* callback) {
    static const char* const named[] = {"initFinished", "sessionAttached", "attachSessionFailed"};
    bool isNamed = false;
    for (const char* name : named) isNamed = isNamed || std::strcmp(name, callback) == 0;
    failUnexpected(callback, isNamed);
}

}  // namespace kelo
