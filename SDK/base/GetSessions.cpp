#include "GetSessions.h"

#include "BaseConnection.h"
#include "ObjectLock.h"

namespace kelo {

namespace {
const char UNIT[] = "GetSessions";
}

GetSessions::GetSessions(BaseConnection* connection, IPhysicalConnection* physicalConnection)
    : ConnectionAction("GetSessions", connection->getProxy(), physicalConnection,
                       BaseConnection::GET_SESSIONS_CONTEXT),
      heldBack_(connection->getIsSuspended()) {}

void GetSessions::execute() {
    if (heldBack_) {
        setState(ACTION_SUSPENDED);
        return;
    }
    setState(ACTION_EXECUTING);
    sent(IVorAPI2ORKConnectionClient::getSessions());
}

void GetSessions::getSessionsResult(corvCDRMarshal::Owned<SessionArray> sessionArray) {
    try {
        {
            ObjectLock lock(objectLock(), UNIT, __LINE__);
            ids_.clear();
            names_.clear();
            if (sessionArray) {
                ids_ = sessionArray->ids;
                for (const ACE_CString& name : sessionArray->texts) names_.emplace_back(name.c_str(), name.length());
            }
        }
        completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
        // Runs on a messaging thread.
    }
}

void GetSessions::getSessionsFailed(corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    try {
        failWithPeerError(errorInfo.get(), UNIT, __LINE__);
    } catch (...) {
    }
}

void GetSessions::getSessions(std::vector<uint32_t>& ids, std::vector<std::string>& names) {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    ids = ids_;
    names = names_;
}

}  // namespace kelo
