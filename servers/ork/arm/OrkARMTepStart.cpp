// Starting an instance manager on a granted slot (on the start queue's
// threads), its start-up time-out and the earlier end of a start whose
// container has ended; and a service that cannot start (its program is
// missing, its deployment failed, it exited before it registered) on any
// instance manager: the sessions that wait for it are told, under the rules
// that bind failures follow. A fail decision ends them at once; any other
// decision counts one more retry for each, and a session whose count has
// reached its type's session retry limit ends. A failure that blocks the
// last host the application could still use ends them at once too: no
// further start will come to count their retries. They end with the start
// failure's text, so the client hears why instead of waiting for a service
// that never comes.
#include "servers/ork/arm/ARM.h"

#include "servers/ork/arm/OrkARMSupport.h"
#include "resource/OrkRUDResManager.h"
#include "servers/ork/tepconn/TepConnectionManager.h"
#include "base/TextUtil.h"
#include "messaging/wire/VorActionsInfo.h"
#include "base/WorkThreads.h"
#include "servers/ork/tepconn/TepConnectionSupport.h"

#include <cctype>

using namespace armsupport;

namespace {

const int32_t MSG_TEP_DID_NOT_RETURN = 32050;
const int32_t EVENT_TEP_START_TIMEOUT = 75065;
const int32_t SIGNAL_KILL = 7;
// How often a starting instance manager's container is checked.
const uint32_t START_CHECK_SECONDS = 2;

// The process's starts of instance managers: each waits for its host's agent,
// the whole connect limit when the host does not answer; one after another
// on the orchestration client's thread, each such start held every start
// behind it, on hosts that answer too.
WorkThreads& tepStarts() {
    static WorkThreads* starts = new WorkThreads(32);
    return *starts;
}

bool hasWhiteSpace(const ACE_CString& text) {
    for (size_t i = 0; i < text.length(); ++i)
        if (std::isspace(static_cast<unsigned char>(text[i]))) return true;
    return false;
}

const char* const REASON_PREFIX = "ServiceStartFailed: ";

// The session waits for instances of the service: it has none, and it runs
// that service (an empty name on either side is the application's default).
bool waitsFor(const Ref<ISSN>& session, const ACE_CString& serviceName) {
    if (!session || session->getState() != SessionOpen || session->getNumTeps() != 0) return false;
    const ACE_CString& own = session->getServiceName();
    return serviceName.length() == 0 || own.length() == 0 || own == serviceName;
}

}  // namespace

void ARM::makeTepCommandLine(const ACE_CString& startCmd, const ACE_CString& tepId, ACE_CString& commandLine) {
    // A blank inside the application name would split it into several
    // arguments of the instance manager: such a name goes in double quotes.
    const ACE_CString appName = getApplicationName();
    const ACE_CString appArgument = hasWhiteSpace(appName) ? "\"" + appName + "\"" : appName;
    commandLine = "\"" + startCmd + "\" -u " + m_tepListenUrl + " -i " + tepId + " -a " + appArgument;
}

int32_t ARM::startTep(const ACE_CString& tepId, const Ref<IXrmRes>& resource) {
    TepStartRequest request;
    request.tepId = tepId;
    request.resource = resource;
    const ACE_CString osType = resource->getOsType();
    m_app->getTepEnvironment(osType, request.environment);
    ACE_CString startCmd;
    m_app->getTepStartCmd(osType, startCmd);
    makeTepCommandLine(startCmd, tepId, request.commandLine);
    m_app->getTepRunAs(osType, request.runAs);
    m_app->getTepWorkDir(osType, request.workDir);
    // "${ANK_TOP}" in the command line and the environment stays as it is:
    // the instance manager's host resolves it to its own stack folder, which
    // need not be at this host's path.

    {
        std::lock_guard<std::recursive_mutex> guard(m_leases.lock());
        m_leases.starting[tepId] = TepLeases::Starting{0, resource};
    }
    if (m_connections.registerResource(Ref<IARM>(this), tepId, resource) < 0) {
        vor::logLastError(armLogger(), log4cxx::Level::getWarn());
        delete vor::takeLastError();
    }
    ++m_internalRefs;
    // The start waits for the host's agent (the whole connect limit when the
    // host does not answer): off the caller's thread, so that a grant's
    // other slots do not wait behind it.
    m_leases.startBegun();
    Ref<ARM> self(this);
    tepStarts().queue([self, request] {
        // Nothing escapes onto the queue's thread, which has no caller to tell.
        if (VOR_GUARDED([&]() -> int32_t {
                self->runTepStart(request);
                return 0;
            }) < 0) {
            vor::logLastError(armLogger(), log4cxx::Level::getWarn());
            delete vor::takeLastError();
        }
        self->m_leases.startEnded();
    });
    return 0;
}

void ARM::runTepStart(const TepStartRequest& request) {
    const ACE_CString& tepId = request.tepId;
    const Ref<IXrmRes>& resource = request.resource;
    int32_t result = 0;
    bool taken = false;
    {
        StateReadHold hold(m_stateLock);
        taken = !m_leases.isStarting(tepId);
        if (!taken) {
            result = VOR_GUARDED([&]() -> int32_t {
                checkAvailable();
                const int32_t started = resourceManager()->provisionAs(request.commandLine, request.environment,
                                                                       request.runAs, request.workDir, resource);
                if (started >= 0) armStartUpTimer(tepId);
                return started;
            });
            // The start's error stays the thread's last error.
            if (result < 0 && !withdrawStart(tepId, resource)) {
                taken = true;
                delete vor::takeLastError();
            }
        }
    }
    if (taken) {
        // A reclaim took the slot meanwhile, and gave it back.
        LOG4CXX_DEBUG(armLogger(), "ARM::startTep" << " tepId: <" << tepId.c_str()
                                                   << "> reclaimed before its start ended");
    } else if (result < 0) {
        giveBackUnstartedSlot(tepId, resource, result);
        delete vor::takeLastError();
    }
    if (log4cxx::Logger::isDebugEnabledFor(armLogger())) dump(5);
    LOG4CXX_DEBUG(armLogger(), "ARM::startTep" << " Finished:  app name: <" << getApplicationName().c_str()
                                               << "> tepId: <" << tepId.c_str() << ">  hr: <" << result
                                               << "> sev: <" << (result < 0 ? 1 : 0) << "> code: <"
                                               << (result & 0xFFFFFF) << ">");
}

bool ARM::withdrawStart(const ACE_CString& tepId, const Ref<IXrmRes>& resource) {
    IVorErrorInfo* error = vor::takeLastError();
    const bool present = m_leases.removeStarting(tepId);
    if (present) {
        unregisterTepWithSCM("ARM::onResource", tepId, resource);
        --m_internalRefs;
    }
    vor::setLastError(error);
    return present;
}

void ARM::armStartUpTimer(const ACE_CString& tepId) {
    registerOneShot(makeThreadInfo(this, &ARM::timerExpiredForTep, tepId), m_app->getTepStartUpTimeout());
    registerOneShot(makeThreadInfo(this, &ARM::checkStartingTep, tepId), START_CHECK_SECONDS);
}

void ARM::checkStartingTep(ACE_CString tepId) {
    StateReadHold hold(m_stateLock);
    // Out of service the manager watches no start: its checks would go on
    // every few seconds for good, holding it, and act on a container of a
    // start it already gave up with everything else.
    if (m_state == 1) {
        VOR_LOG_ALL(armLogger(), "ARM::checkStartingTep" << " out of service: the start of <" << tepId.c_str()
                                                         << "> is no longer watched");
        return;
    }
    Ref<IXrmRes> resource;
    {
        std::lock_guard<std::recursive_mutex> guard(m_leases.lock());
        auto found = m_leases.starting.find(tepId);
        if (found == m_leases.starting.end() || found->second.registered != 0) return;
        resource = found->second.resource;
    }
    int32_t exitStatus = 0;
    if (resourceManager()->containerEnded(resource, exitStatus) != 1) {
        registerOneShot(makeThreadInfo(this, &ARM::checkStartingTep, tepId), START_CHECK_SECONDS);
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(m_leases.lock());
        auto found = m_leases.starting.find(tepId);
        if (found == m_leases.starting.end() || found->second.registered != 0) return;
        m_leases.starting.erase(found);
    }
    const ACE_CString host = resource ? resource->getName() : ACE_CString();
    const ACE_CString ended = "The instance manager " + tepId + " on host " + host + " of application " +
                              getApplicationName() + " ended before it registered, exit status " +
                              toString(exitStatus) + ".";
    LOG4CXX_WARN(armLogger(), ended.c_str());
    m_leases.recordFailure(host, "instance manager ended before it registered, exit status " + toString(exitStatus));
    giveUpStartingTep(tepId, resource, ended);
}

void ARM::timerExpiredForTep(ACE_CString tepId) {
    VOR_LOG_ALL(armLogger(), "ARM::timerExpiredForTep" << " Entered... with tepId: <" << tepId.c_str() << ">");
    StateReadHold hold(m_stateLock);
    checkAvailable();
    Ref<IXrmRes> resource;
    {
        std::lock_guard<std::recursive_mutex> guard(m_leases.lock());
        auto found = m_leases.starting.find(tepId);
        if (found == m_leases.starting.end() || found->second.registered != 0) {
            VOR_LOG_ALL(armLogger(), "ARM::timerExpiredForTep" << " finished.. tepId: <" << tepId.c_str()
                                                                << "> tep already provisioned");
            return;
        }
        VOR_LOG_ALL(armLogger(), "ARM::timerExpiredForTep" << " tepId: <" << tepId.c_str()
                                                            << "> did not return, return to RUD");
        resource = found->second.resource;
        m_leases.starting.erase(found);
    }
    const ACE_CString host = resource ? resource->getName() : ACE_CString();
    const ACE_CString notReturned = catalogueText(MSG_TEP_DID_NOT_RETURN, {tepId, host, getApplicationName(),
                                                                           toString(m_app->getTepStartUpTimeout())});
    LOG4CXX_INFO(armLogger(), notReturned.c_str());
    giveUpStartingTep(tepId, resource, notReturned);
    VOR_LOG_ALL(armLogger(), "ARM::timerExpiredForTep" << " Finished... ");
}

void ARM::giveUpStartingTep(const ACE_CString& tepId, const Ref<IXrmRes>& resource, const ACE_CString& text) {
    const ACE_CString host = resource ? resource->getName() : ACE_CString();
    // No service can start without its instance manager: a retry for the sessions waiting.
    VorActionsInfo retry;
    retry.setResult(WORKLOAD_RETRY);
    onServiceStartFailed(ACE_CString(), retry, text);
    unregisterTepWithSCM("ARM::timerExpiredForTep", tepId, resource);
    if (resourceManager()->signalContainer(resource, SIGNAL_KILL) < 0) {
        vor::logLastError(armLogger(), log4cxx::Level::getWarn());
        delete vor::takeLastError();
    }
    if (m_app->isBlockHostOnTimeout()) {
        const ACE_CString blocked = catalogueText(EVENT_TEP_START_TIMEOUT, {getApplicationName(), host});
        Ref<IResReleaseCallback> sender(new BlockEventSender(EVENT_TEP_START_TIMEOUT, blocked));
        replaceResource2Xrm("ARM::timerExpiredForTep", tepId, resource, 1, sender);
    } else {
        replaceResource2Xrm("ARM::timerExpiredForTep", tepId, resource, 0, Ref<IResReleaseCallback>());
    }
    --m_internalRefs;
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
    return m_leases.blockLeavesNoHost(hostOf(failedTep), failedId, hosts);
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
    if (m_leases.anyReady(serviceName)) {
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
