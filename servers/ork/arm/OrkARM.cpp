// The resource manager's construction and end, its figures and getters, and
// the two ways an application goes out of service.
#include "servers/ork/arm/ARM.h"

#include "base/KeloI18n.h"
#include "servers/ork/arm/OrkARMSupport.h"
#include "servers/ork/tepconn/TepConnectionManager.h"
#include "resource/OrkRUDResManager.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace armsupport;

namespace {

std::atomic<RUDResManager*> chosenResourceManager{nullptr};

}  // namespace

namespace armsupport {

ACE_CString catalogueText(int32_t messageId, const vor::ArgList& arguments) {
    ACE_CString text;
    if (KeloI18n::instance()->i18n(messageId, arguments, text) < 0 || text.length() == 0) return "ERROR";
    return text;
}

ACE_CString hostOf(const Ref<IVorTep>& tep) {
    const Ref<IXrmRes> resource = tep ? tep->getXrmRes() : Ref<IXrmRes>();
    return resource ? resource->getName() : ACE_CString();
}

log4cxx::LevelPtr dumpLevel(int32_t level) {
    switch (level) {
        case 0: return log4cxx::Level::getFatal();
        case 1: return log4cxx::Level::getError();
        case 2: return log4cxx::Level::getWarn();
        case 3: return log4cxx::Level::getInfo();
        case 4:
        case 5: return log4cxx::Level::getDebug();
        default: return log4cxx::Level::getAll();
    }
}

}  // namespace armsupport

void ARM::setResourceManager(RUDResManager* manager) { chosenResourceManager = manager; }

RUDResManager* ARM::resourceManager() {
    RUDResManager* chosen = chosenResourceManager;
    return chosen ? chosen : RUDResManager::instance();
}

ARM::ARM(Ref<IApplicationProfile> profile, const ACE_CString& tepListenUrl, TepConnectionManager* connections)
    : m_sessionTable(profile ? profile->getApplicationName() : ACE_CString()),
      m_app(profile),
      m_tepListenUrl(tepListenUrl),
      m_connections(connections ? *connections : *TepConnectionManager::instance()),
      m_cleanupPause([] { std::this_thread::sleep_for(std::chrono::seconds(1)); }) {
    if (!profile) {
        vor::assertFailed("applicationProfile != 0", "OrkARM", __LINE__);
        vor::throwError(ARM_NO_PROFILE, "", ARM_LOCATION);
    }
}

ARM::~ARM() {
    LOG4CXX_DEBUG(armLogger(), "ARM::~ARM" << " Entered:...");
    m_dispatcher.stopLingerThread();
    m_app = Ref<IApplicationProfile>();
    m_journalingMgr = Ref<IJERequestAcceptor>();
    delete m_historyMgr;
    m_historyMgr = nullptr;
    LOG4CXX_DEBUG(armLogger(), "ARM::~ARM" << " Finished:...");
}

void ARM::destroy() {
    VOR_LOG_ALL(armLogger(), "ARM::destroy" << " Entered ... ");
    if (decRef() < 1) {
        VOR_LOG_ALL(armLogger(), "ARM::destroy" << " finished... ");
        delete this;
        return;
    }
    VOR_LOG_ALL(armLogger(), "ARM::destroy" << " finished... ");
}

void ARM::holdForTimer() { incRef(); }

int32_t ARM::refCount() {
    // The count has no plain read: one interlocked step up and back.
    const int32_t count = incRef() - 1;
    decRef();
    return count;
}

const ACE_CString& ARM::getApplicationName() {
    static const ACE_CString none;
    return m_app ? m_app->getApplicationName() : none;
}

Ref<IApplicationProfile> ARM::getApplicationProfile() {
    requireProfile();
    return m_app;
}

void ARM::raisePeak(time_t lastErrorTime) {
    m_counts.raisePeak(lastErrorTime);
}

Ref<IPERequestAcceptor> ARM::getPagingManager(const ACE_CString& storeName) {
    if (storeName == "PagingTasksInput" || storeName == "PagingTasksOutput") return m_taskPM;
    if (storeName == "PagingCommonData") return m_commonDataPM;
    return Ref<IPERequestAcceptor>();
}

Ref<IJERequestAcceptor> ARM::getJournalingManager() { return m_journalingMgr; }

void ARM::requireProfile() {
    if (m_app) return;
    ARM_ASSERT_FAILED("m_app != 0");
    vor::throwError(ARM_NO_PROFILE, "", ARM_LOCATION);
}

void ARM::checkAvailable() {
    if (m_state == 1) vor::throwError(ARM_NOT_AVAILABLE, "", ARM_LOCATION, {getApplicationName()});
}

int32_t ARM::applicationShutdown() { return takeOutOfService(false); }

int32_t ARM::applicationDisabled() { return takeOutOfService(true); }

int32_t ARM::takeOutOfService(bool disabled) {
    const char* name = disabled ? "ARM::applicationDisabled" : "ARM::applicationShutdown";
    VOR_LOG_ALL(armLogger(), name << " Entered: app name: <" << getApplicationName().c_str() << ">");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        {
            StateWriteHold hold(m_stateLock);
            checkAvailable();
            m_state = 1;
        }
        // Operations that began before the change may still end meanwhile.
        const std::vector<Ref<ISSN>> ending = m_sessionTable.chosen(
            [disabled](const Ref<ISSN>& session) { return disabled || !session->isRecoverable(); });
        const ACE_CString reason = disabled ? "application disabled" : "application shutdown";
        for (const Ref<ISSN>& session : ending) {
            // A session that refuses (it ended on its own meanwhile) does not
            // stop the rest of the way out of service.
            if (killOneOfSessions(session, reason, 0)) ++m_counts.terminatedByUser;
        }
        const bool noneLeft = m_sessionTable.size() == 0;
        cleanupInternal(disabled ? true : noneLeft);
        waitForTepCleanup();
        // Starts still queued find the manager out of service and give their
        // slots back, before the consumer's registration goes.
        m_leases.waitForStarts();
        unregisterAsConsumer();
        return 0;
    });
    logFinished(armLogger(), name, result);
    return result;
}

void ARM::cleanupInternal(bool removeAll) {
    LOG4CXX_DEBUG(armLogger(), "ARM::cleanupInternal" << " Entered:...");
    requireProfile();
    {
        std::lock_guard<std::recursive_mutex> guard(m_leases.lock());
        for (const auto& entry : m_leases.registered) {
            if (!entry.second.tep) continue;
            if (entry.second.tep->cleanUp() < 0) {
                vor::logLastError(armLogger(), log4cxx::Level::getWarn());
                delete vor::takeLastError();
            }
        }
    }
    deregisterStartingTeps();
    m_sessionTable.emptyEntries();
    if (m_taskPM) m_taskPM->cleanup(removeAll);
    if (m_commonDataPM) m_commonDataPM->cleanup(removeAll);
    if (m_journalingMgr) m_journalingMgr->cleanup(removeAll);
    if (m_historyMgr) m_historyMgr->cleanup();
    IPolicy* policy = nullptr;
    {
        // Results and dispatches still under way use the policy under their
        // read hold: it goes once they have ended, and later ones find none.
        // It is destroyed outside the hold, for its own threads call in.
        StateWriteHold hold(m_stateLock);
        policy = m_policy;
        m_policy = nullptr;
    }
    // The policy deletes itself.
    if (policy) policy->destory();
    // The boundary manager would otherwise hold the manager for the rest of the process.
    releaseBoundaryRegistration();
    LOG4CXX_DEBUG(armLogger(), "ARM::cleanupInternal" << " Finished:...");
}
