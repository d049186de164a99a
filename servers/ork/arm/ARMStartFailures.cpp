// A service that cannot start (its program is missing, its deployment failed,
// it exited before it registered) on any instance manager: the sessions that
// wait for it are told, under the rules that bind failures follow. A fail
// decision ends them at once; any other decision counts one more retry for
// each, and a session whose count has reached its type's session retry limit
// ends. A failure that blocks the last host the application could still use
// ends them at once too: no further start will come to count their retries.
// They end with the start failure's text, so the client hears why instead of
// waiting for a service that never comes.
#include "servers/ork/arm/ARM.h"

#include "servers/ork/arm/OrkARMSupport.h"
#include "resource/OrkRUDResManager.h"
#include "servers/ork/tepconn/TepConnectionSupport.h"
#include "messaging/wire/VorActionsInfo.h"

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

bool ARM::noHostLeftToTry(const Ref<IVorTep>& failedTep) {
    const ACE_CString failedId = failedTep->getTepId();
    std::vector<ACE_CString> hosts;
    if (resourceManager()->getHostGroupInfo(m_app->getResourceGroupName(), hosts) < 0) {
        // A layer that cannot say leaves no host known to try.
        vor::logLastError(armLogger(), log4cxx::Level::getWarn());
        delete vor::takeLastError();
        hosts.clear();
    }
    std::lock_guard<std::recursive_mutex> guard(m_resLock);
    m_startBlockedHosts.insert(hostOf(failedTep));
    for (const auto& entry : m_unprovisionedTeps)
        if (entry.first != failedId) return false;
    for (const auto& entry : m_provisionedTeps)
        if (entry.first != failedId) return false;
    for (const ACE_CString& host : hosts)
        if (m_startBlockedHosts.count(host) == 0) return false;
    return true;
}

ACE_CString ARM::startFailureText(const IVorErrorInfo* error) {
    return error ? tepconn::errorText(error) : ACE_CString("the service could not be started");
}

void ARM::onServiceStartFailed(const ACE_CString& serviceName, const VorActionsInfo& decision,
                               const ACE_CString& failure, const Ref<IVorTep>& blockingTep) {
    const ACE_CString reason = REASON_PREFIX + failure;
    LOG4CXX_DEBUG(armLogger(), "ARM::onServiceStartFailed Service: <" << serviceName.c_str() << "> "
                                                                     << reason.c_str());
    // What keloview shows as the application's last error.
    const time_t now = time(nullptr);
    raisePeak(now);
    m_counts.serviceStartFailed(reason, now);
    if (runsElsewhere(serviceName)) {
        // One host's failure: the sessions wait for the instances that run.
        LOG4CXX_DEBUG(armLogger(), "ARM::onServiceStartFailed the service runs on other instance managers");
        return;
    }
    const bool lastHost = blockingTep && noHostLeftToTry(blockingTep);
    if (lastHost)
        LOG4CXX_DEBUG(armLogger(), "ARM::onServiceStartFailed the failure blocks the last host left to try");
    const bool failAtOnce = decision.getResult() == WORKLOAD_FAIL || lastHost;
    for (const Ref<ISSN>& session : m_sessionTable.all()) {
        if (!waitsFor(session, serviceName)) continue;
        if (!failAtOnce) {
            const uint32_t count = static_cast<uint32_t>(session->getRetryCount());
            if (count < m_app->getSessionRetryLimit(session->getType())) {
                session->incrementRetryCount();
                continue;
            }
        }
        if (killOneOfSessions(session, reason, 1)) ++m_counts.terminatedBySystem;
    }
}
