// A service that cannot start (its program is missing, its deployment failed,
// it exited before it registered) on any instance manager: the sessions that
// wait for it are told, under the rules that bind failures follow. A fail
// decision ends them at once; any other decision counts one more retry for
// each, and a session whose count has reached its type's session retry limit
// ends. They end with the start failure's text, so the client hears why
// instead of waiting for a service that never comes.
#include "ARM.h"

#include "OrkARMSupport.h"
#include "TepConnectionSupport.h"
#include "VorActionsInfo.h"

using namespace armsupport;

namespace {

const char* const REASON_PREFIX = "ServiceStartFailed: ";

// The session waits for instances of the service: it has none, and it runs
// that service (an empty name on either side is the application's default).
bool waitsFor(const Ref<ISSN>& session, const ACE_CString& serviceName) {
    if (!session || session->getState() != SessionOpen || session->getNumTeps() != 0) return false;
    const ACE_CString& own = session->getServiceName();
    return serviceName.length() == 0 || own.length() == 0 || own == serviceName;
}

}  // namespace

bool ARM::runsElsewhere(const ACE_CString& serviceName) {
    std::lock_guard<std::recursive_mutex> guard(m_resLock);
    for (const auto& entry : m_provisionedTeps) {
        const Ref<IVorTep>& tep = entry.second.tep;
        if (tep && (serviceName.length() == 0 || tep->isServiceReady(serviceName))) return true;
    }
    return false;
}

ACE_CString ARM::startFailureText(const IVorErrorInfo* error) {
    return error ? tepconn::errorText(error) : ACE_CString("the service could not be started");
}

void ARM::onServiceStartFailed(const ACE_CString& serviceName, const VorActionsInfo& decision,
                               const ACE_CString& failure) {
    const ACE_CString reason = REASON_PREFIX + failure;
    LOG4CXX_DEBUG(armLogger(), "ARM::onServiceStartFailed Service: <" << serviceName.c_str() << "> "
                                                                     << reason.c_str());
    // What keloview shows as the application's last error.
    raisePeak(time(nullptr));
    if (runsElsewhere(serviceName)) {
        // One host's failure: the sessions wait for the instances that run.
        LOG4CXX_DEBUG(armLogger(), "ARM::onServiceStartFailed the service runs on other instance managers");
        return;
    }
    const bool failAtOnce = decision.getResult() == WORKLOAD_FAIL;
    for (const Ref<ISSN>& session : allSessions()) {
        if (!waitsFor(session, serviceName)) continue;
        if (!failAtOnce) {
            const uint32_t count = static_cast<uint32_t>(session->getRetryCount());
            if (count < m_app->getSessionRetryLimit(session->getType())) {
                session->incrementRetryCount();
                continue;
            }
        }
        if (killOneOfSessions(session, reason, 1)) ++m_numTerminatedBySystem;
    }
}
