// What becomes of an instance manager after its start: it asks for the
// application's services and their versions (which marks it as come back),
// it reports ready (or that it failed to), its service's process changes, its
// connection is lost, it has been cleaned up, its slot is reclaimed, or the
// application goes out of service.
#include "servers/ork/arm/ARM.h"

#include "common/events/EventNotification.h"
#include "servers/ork/arm/OrkARMSupport.h"
#include "resource/OrkRUDResManager.h"
#include "servers/ork/tepconn/TepConnectionManager.h"
#include "base/TextUtil.h"
#include "messaging/wire/VorActionsInfo.h"
#include "servers/ork/contracts/ITask.h"
#include "messaging/wire/TaskRecords.h"

#include <memory>

using namespace armsupport;

namespace {

const int32_t VERSION_MISMATCH = static_cast<int32_t>(0x890084e3);
const int CLEANUP_CHECKS = 31;

void registrationCheckTep(const Ref<IVorTep>& tep) {
    if (tep) return;
    ARM_ASSERT_FAILED("tep != 0");
    vor::throwError(ARM_TEP_MISSING, "", ARM_LOCATION);
}

// " Entered: Session Id: <id> hostName: <host> tepId: <id>", the session part only with a session.
ACE_CString where(const Ref<ISSN>& session, const Ref<IVorTep>& tep) {
    ACE_CString text(" Entered: ");
    if (session) text += "Session Id: <" + toString(session->getId()) + "> ";
    return text + "hostName: <" + hostOf(tep) + "> tepId: <" + tep->getTepId() + ">";
}

// A session's task that an instance manager gave up goes back to the front
// of its queue, and the instance manager leaves that session. Several taken
// from one instance manager go back in reverse, so that they keep their order.
void giveBack(const std::vector<Ref<ITask>>& tasks, const Ref<IVorTep>& tep, const char* expression) {
    for (auto back = tasks.rbegin(); back != tasks.rend(); ++back) {
        const Ref<ITask>& task = *back;
        const Ref<ISSN> session = task ? task->getSession() : Ref<ISSN>();
        if (!session) {
            ARM_ASSERT_FAILED(expression);
            vor::throwError(ARM_TASK_NO_SESSION, "", ARM_LOCATION);
        }
        session->requeueTask(task);
        bool suspendPending = false;
        session->removeResource(tep, suspendPending, 0);
    }
}

}  // namespace

void ARM::onReady(int32_t code, const Ref<IVorTep>& tep, const ACE_CString& serviceName, VorActionsInfo* decision) {
    registrationCheckTep(tep);
    const ACE_CString tepId = tep->getTepId();
    LOG4CXX_DEBUG(armLogger(), "ARM::onReady" << " Entered: Tep Id: <" << tepId.c_str() << ">");
    VorActionsInfo none;
    VorActionsInfo& actions = decision ? *decision : none;
    const int32_t result = guardedKeepingReport([&]() -> int32_t {
        StateReadHold hold(m_stateLock);
        checkAvailable();
        // Checked inside: after a shutdown the manager has let its policy go
        // and answers as out of service.
        if (!m_policy) {
            ARM_ASSERT_FAILED("m_policy != 0");
            vor::throwError(ARM_NO_POLICY, "", ARM_LOCATION);
        }
        if (code == VERSION_MISMATCH && m_app->isBlockHostOnVersionMismatch()) {
            LOG4CXX_DEBUG(armLogger(), "ARM::onReady" << "The host <" << hostOf(tep).c_str()
                                                      << "> will be blocked because TEP <" << tepId.c_str()
                                                      << "> version is different from ORK version and "
                                                         "blockHostOnVersionMismatch is true.");
            actions.setAction(SI_BLOCK_HOST);
        }
        const ActionOnSI action = actions.getAction();
        if (code < 0 || action == SI_BLOCK_HOST) recordTepFailure(tep, serviceName);
        bool starting = false;
        bool failedStart = false;
        {
            std::lock_guard<std::recursive_mutex> guard(m_leases.lock());
            auto found = m_leases.starting.find(tepId);
            starting = found != m_leases.starting.end();
            if (starting && action == SI_KEEP_ALIVE && code >= 0) {
                m_leases.starting.erase(found);
                m_leases.registered[tepId] = TepLeases::Registered{0, tep};
                m_policy->addResource(tep);
            } else if (starting && code < 0 && action != SI_RESTART_SERVICE && action != SI_BLOCK_HOST) {
                // Never ready and no longer watched by its start-up timer:
                // without this its slot would stay leased until its
                // connection breaks.
                failedStart = true;
            }
        }
        if (starting && code < 0) {
            std::unique_ptr<IVorErrorInfo> failure(vor::takeLastError());
            onServiceStartFailed(serviceName, actions, startFailureText(failure.get()),
                                 action == SI_BLOCK_HOST ? tep : Ref<IVorTep>());
            // The failure stays the thread's error for the steps below.
            delete vor::takeLastError();
            vor::setLastError(failure.release());
        }
        if (!starting)
            onErrorHelper1(tep, serviceName, actions);
        else if (action == SI_BLOCK_HOST || failedStart)
            onErrorHelper(tep, serviceName, actions);
        return 0;
    });
    dumpKeepingError();
    logFinished(armLogger(), "ARM::onReady", result);
}

void ARM::recordTepFailure(const Ref<IVorTep>& tep, const ACE_CString& serviceName) {
    const int32_t servicePid = tep->getServicePid(serviceName);
    m_leases.recordFailure(hostOf(tep), servicePid == 0 ? ACE_CString("none or not registered") : toString(servicePid));
}

void ARM::OnTepCommLost(int32_t code, const Ref<ISSN>& session, const Ref<IVorTep>& tep,
                        const ACE_CString& serviceName) {
    registrationCheckTep(tep);
    LOG4CXX_DEBUG(armLogger(), "ARM::OnTepCommLost" << where(session, tep).c_str());
    const int32_t result = guardedKeepingReport([&]() -> int32_t {
        StateReadHold hold(m_stateLock);
        checkAvailable();
        onTepCommLostInternal(code, session, tep, serviceName);
        return 0;
    });
    dumpKeepingError();
    logFinished(armLogger(), "ARM::OnTepCommLost", result);
}

void ARM::onTepCommLostInternal(int32_t code, const Ref<ISSN>& session, const Ref<IVorTep>& tep,
                                const ACE_CString& serviceName) {
    registrationCheckTep(tep);
    LOG4CXX_DEBUG(armLogger(), "ARM::onTepCommLostInternal" << where(session, tep).c_str());
    if (code >= 0) return;
    {
        // The instance manager's own error stays for the failure path.
        IVorErrorInfo* reported = vor::takeLastError();
        vor::EventNotificationSingleton::instance()->triggerEventInterface(vor::EventInfo(
            EVENT_TEP_LOST, tep->getTepId(), tep->getTepPid(), getApplicationName(), hostOf(tep), ""));
        vor::setLastError(reported);
    }
    m_leases.recordFailure(hostOf(tep), "instance manager lost");
    std::vector<Ref<ITask>> tasks;
    tep->dequeueTasks(tasks);
    onErrorHelper(tep, serviceName, VorActionsInfo());
    giveBack(tasks, tep, "taskSsn != 0");
    LOG4CXX_DEBUG(armLogger(), "ARM::onTepCommLostInternal" << " Finished: tepId: <" << tep->getTepId().c_str()
                                                            << ">");
}

void ARM::OnTepCleanup(int32_t, const Ref<IVorTep>& tep) {
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        registrationCheckTep(tep);
        LOG4CXX_DEBUG(armLogger(), "ARM::OnTepCleanup" << where(Ref<ISSN>(), tep).c_str());
        StateReadHold hold(m_stateLock);
        if (m_state == 0 && m_policy) {
            bool removed = false;
            m_policy->removeResource(tep, removed, false);
        }
        m_leases.remove(tep->getTepId());
        std::vector<Ref<ITask>> tasks;
        tep->dequeueTasks(tasks);
        if (!tasks.empty()) {
            giveBack(tasks, tep, "ssn != 0");
        } else if (const Ref<ISSN> session = tep->getSsn()) {
            bool suspendPending = false;
            session->removeResource(tep, suspendPending, 0);
        }
        return 0;
    });
    dumpKeepingError();
    logFinished(armLogger(), "ARM::OnTepCleanup", result);
}

void ARM::tepReclaimTimerExpired(TepReclaimInfo info) {
    const Ref<IVorTep> tep = info.tep;
    const Ref<ISSN> session = info.ssn;
    info = TepReclaimInfo();
    LOG4CXX_DEBUG(armLogger(), "ARM::tepReclaimTimerExpired" << " Entered: Session Id: <"
                                                             << (session ? session->getId() : 0) << "> tepId: <"
                                                             << (tep ? tep->getTepId().c_str() : "") << ">");
    static_cast<IARM*>(this)->onTepReclaim(tep, session);
    LOG4CXX_DEBUG(armLogger(), "ARM::tepReclaimTimerExpired" << " Finished");
}

void ARM::onTepReclaim(const Ref<IVorTep>& tep, const Ref<ISSN>& session) {
    registrationCheckTep(tep);
    LOG4CXX_DEBUG(armLogger(), "ARM::onTepReclaim" << where(Ref<ISSN>(), tep).c_str());
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        StateReadHold hold(m_stateLock);
        checkAvailable();
        if (!m_policy) {
            ARM_ASSERT_FAILED("m_policy != 0");
            vor::throwError(ARM_NO_POLICY, "", ARM_LOCATION);
        }
        bool removed = false;
        m_policy->removeResource(tep, removed, false);
        if (session) session->onTepReclaim(tep);
        // Called after every answer of the instance manager as well as by the
        // timer: only the call that still finds the entry ends it.
        bool found = false;
        int32_t releaseOnReclaim = 0;
        {
            std::lock_guard<std::recursive_mutex> guard(m_leases.lock());
            auto entry = m_leases.registered.find(tep->getTepId());
            if (entry != m_leases.registered.end()) {
                found = true;
                releaseOnReclaim = entry->second.releaseOnReclaim;
                m_leases.registered.erase(entry);
            }
        }
        if (found) {
            unregisterTepWithSCM("ARM::onTepReclaim", tep);
            if (releaseOnReclaim != 0) releaseResource2Xrm("ARM::onTepReclaim", tep);
            --m_internalRefs;
        }
        return 0;
    });
    dumpKeepingError();
    logFinished(armLogger(), "ARM::onTepReclaim", result);
}

void ARM::deregisterStartingTeps() {
    std::vector<ACE_CString> starting;
    {
        std::lock_guard<std::recursive_mutex> guard(m_leases.lock());
        for (const auto& entry : m_leases.starting) starting.push_back(entry.first);
    }
    // Without its deregistration an instance manager would only find the
    // link gone as this process ends, and report that as a failure; one
    // still connecting would find its connection closed unanswered.
    for (const ACE_CString& tepId : starting) {
        const Ref<IVorTep> tep = m_connections.find(tepId);
        if (tep && tep->cleanUpOnceRegistered() >= 0) continue;
        delete vor::takeLastError();
        forgetStartingTep(tepId);
    }
}

bool ARM::forgetStartingTep(const ACE_CString& tepId) {
    if (!m_leases.removeStarting(tepId)) return false;
    --m_internalRefs;
    // A connection object still waiting for its instance manager would hold this ARM.
    TepConnectionManager* connections = &m_connections;
    if (const Ref<IVorTep> tep = connections->find(tepId)) connections->removeResource(tep);
    return true;
}

void ARM::forgetEndedStartingTeps() {
    std::vector<std::pair<ACE_CString, Ref<IXrmRes>>> starting;
    {
        std::lock_guard<std::recursive_mutex> guard(m_leases.lock());
        for (const auto& entry : m_leases.starting) starting.emplace_back(entry.first, entry.second.resource);
    }
    for (const auto& entry : starting) {
        int32_t exitStatus = 0;
        if (resourceManager()->containerEnded(entry.second, exitStatus) == 1) forgetStartingTep(entry.first);
    }
}

void ARM::waitForTepCleanup() {
    for (int check = 0; check < CLEANUP_CHECKS; ++check) {
        // One that ended before it connected will not connect any more.
        forgetEndedStartingTeps();
        {
            std::lock_guard<std::recursive_mutex> guard(m_leases.lock());
            if (m_leases.registered.empty() && m_leases.starting.empty()) break;
        }
        m_cleanupPause();
    }
    // The entries go with their unregistration: each holds its connection,
    // which holds this ARM, and would keep both until the process ends.
    std::map<ACE_CString, TepLeases::Registered> left;
    std::vector<ACE_CString> leftStarting;
    {
        std::lock_guard<std::recursive_mutex> guard(m_leases.lock());
        left.swap(m_leases.registered);
        for (const auto& entry : m_leases.starting) leftStarting.push_back(entry.first);
    }
    for (const auto& entry : left) {
        unregisterTepWithSCM("ARM::waitForTepCleanup", entry.second.tep);
        --m_internalRefs;
    }
    for (const ACE_CString& tepId : leftStarting) forgetStartingTep(tepId);
}

int32_t ARM::getServiceInfo(const ACE_CString& tepId, TextList& services) {
    LOG4CXX_DEBUG(armLogger(), "ARM::getServiceInfo" << " Entered...");
    requireProfile();
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        StateReadHold hold(m_stateLock);
        checkAvailable();
        IApplicationProfile::TextList definitions;
        m_app->getServiceDefinitions(definitions);
        for (const ACE_CString& definition : definitions) services.push_back(new ACE_CString(definition));
        // The instance manager has come back: its start-up time-out leaves it alone.
        std::lock_guard<std::recursive_mutex> guard(m_leases.lock());
        auto found = m_leases.starting.find(tepId);
        if (found != m_leases.starting.end()) found->second.registered = 1;
        return 0;
    });
    logFinished(armLogger(), "ARM::getServiceInfo", result);
    return result;
}

int32_t ARM::getServiceVersionList(TextPairVector& versions) {
    LOG4CXX_DEBUG(armLogger(), "ARM::getServiceVersionList" << " Entered...");
    requireProfile();
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        StateReadHold hold(m_stateLock);
        checkAvailable();
        std::vector<IApplicationProfile::PackageVersion> packages;
        m_app->getPackageVersions(packages);
        for (const IApplicationProfile::PackageVersion& package : packages)
            versions.push_back(new TextPair{package.first, package.second});
        return 0;
    });
    logFinished(armLogger(), "ARM::getServiceVersionList", result);
    return result;
}

int32_t ARM::OnServiceIdChange(int32_t, const Ref<IVorTep>& tep) {
    if (!tep) {
        ARM_ASSERT_FAILED("tep != 0");
        vor::throwError(ARM_TEP_MISSING, "", ARM_LOCATION);
    }
    const Ref<IXrmRes> resource = tep->getXrmRes();
    LOG4CXX_DEBUG(armLogger(), "ARM::OnServiceIdChange" << " Entered: hostName: <"
                                                        << (resource ? resource->getName().c_str() : "")
                                                        << "> tepId: <" << tep->getTepId().c_str() << ">");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        StateReadHold hold(m_stateLock);
        checkAvailable();
        std::vector<Ref<ITask>> tasks;
        tep->getTaskList(tasks);
        for (const Ref<ITask>& task : tasks) {
            const Ref<ISSN> session = task ? task->getSession() : Ref<ISSN>();
            if (!session) {
                ARM_ASSERT_FAILED("ssn != 0");
                vor::throwError(ARM_TASK_NO_SESSION, "", ARM_LOCATION);
            }
            // The session's service runs in a new process now.
            session->refreshTaskServicePid(tep, task);
        }
        return 0;
    });
    logFinished(armLogger(), "ARM::OnServiceIdChange", result);
    return result;
}
