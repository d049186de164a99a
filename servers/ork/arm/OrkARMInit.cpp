// Start-up of an application's resource manager: its policy, boundary
// registration, history, paging and journaling managers, the recovery of
// the previous run's sessions, and its registration as resource consumer;
// the boundary events it registered for (a level per watched element, the
// larger of the two handed to every session when it changes).
#include "servers/ork/arm/ARM.h"

#include "servers/ork/boundary/BoundaryManager.h"
#include "servers/ork/history/HistorySchema.h"
#include "servers/ork/persistence/JournalingManager.h"
#include "servers/ork/arm/OrkARMSupport.h"
#include "servers/ork/persistence/PagingManager.h"

#include <ace/UUID.h>

#include <set>

using namespace armsupport;

namespace {

// Brings a manager into service in one fixed sequence and undoes the sequence if a step throws.
// init makes the policy and hands over to startCollaborators, whose last step, the registration as
// consumer, lets slots arrive. A failure on the way leads through abandonStart and then on to the
// caller of init. Each collaborator that is given a reference to the manager is also counted in
// m_internalRefs, which isReadyToExpire later compares with the real reference count. Boundary
// events come in separately and change the levels under the state lock.
const char* const ORK_ARM_BOUNDARY_MEMORY = "AvailableMemory";
const char* const ORK_ARM_BOUNDARY_ADDRESS_SPACE = "AvailableVirtualAddressSpace";

// The session level of an event type: normal 0, proactive 1, severe and
// critical 2; halt and unknown types leave the level as it is.
void applyEvent(int32_t event, uint32_t& level) {
    switch (event) {
        case 1: level = 0; break;
        case 2: level = 1; break;
        case 3:
        case 4: level = 2; break;
        default: break;
    }
}

}  // namespace

// Throws on failure and returns nothing, so a normal return means that recovery and the consumer
// registration both succeeded. A missing policy is reported before any collaborator has started,
// which is why that check stands outside the try block.
void ARM::init() {
    LOG4CXX_DEBUG(armLogger(), "ARM::init" << " Entered:...");
    requireProfile();
    const ACE_CString appName = m_app->getApplicationName();

    m_policy = createPolicy(m_app->getPolicy());
    if (!m_policy) {
        ARM_ASSERT_FAILED("m_policy != 0");
        vor::throwError(ARM_NO_POLICY, "", ARM_LOCATION);
    }
    try {
        startCollaborators(appName);
    } catch (...) {
        // Nothing may keep running for a manager that never served.
        abandonStart();
        throw;
    }
    LOG4CXX_INFO(armLogger(), "ARM::init" << " Finished Recovery for application: <" << appName.c_str() << ">");
    LOG4CXX_INFO(armLogger(), "ARM::init");
    // Waits for any session operation a recovery callback may have started.
    m_sessionTable.waitForOperations();
    LOG4CXX_DEBUG(armLogger(), "ARM::init" << " Finished:...");
}

// The order matters: every manager is recovered before its own startup, and the journal is
// recovered before the paging stores, which need its results. An exception leaves the members set
// so far in place, and abandonStart tests them one by one.
void ARM::startCollaborators(const ACE_CString& appName) {
    m_policy->init(Ref<IARM>(this));
    // The policy now holds a reference to the manager; counting it as internal keeps it from
    // looking like an outside user in isReadyToExpire.
    ++m_internalRefs;

    const std::vector<ACE_CString> elements{"AvailableMemory", "AvailableVirtualAddressSpace"};
    if (boundaryManager::BoundaryManager::instance()->registerEventHandler(this, elements, m_boundaryRegistration) <
        0) {
        vor::logLastError(armLogger(), log4cxx::Level::getError());
        // The status code becomes an exception here, so that the catch block in init runs.
        vor::rethrowError(vor::takeLastError());
    }
    // One registration covers two elements and counts as two references;
    // releaseBoundaryRegistration takes the same two off again.
    m_internalRefs += 2;

    Ref<IHistoryConfig> historyConfig = m_app->getHistoryConfig();
    // Stored in the member before init is called on it, so the destructor deletes it even if one
    // of the next calls throws.
    m_historyMgr = new HistoryManager();
    std::set<ACE_CString> tableNames;
    HistorySchema::instance()->getTableNames(tableNames);
    m_historyMgr->init(appName, historyConfig, tableNames);
    m_historyMgr->recover();
    m_historyMgr->startup();

    m_taskPM = createPagingManager({"PagingTasksInput", "PagingTasksOutput"}, m_app);
    m_taskPM->init();
    m_commonDataPM = createPagingManager({"PagingCommonData"}, m_app);
    m_commonDataPM->init();
    m_journalingMgr =
        createJournalingManager({"JournalingSessions", "JournalingTasks", "JournalingSessionTagConfig"}, m_app);

    // These lists start empty, are filled while the journal is recovered, and then tell each
    // paging store what to recover. Recovering a store before the journal would hand it an empty
    // list.
    std::vector<uint64_t> inputs;
    std::vector<uint64_t> outputs;
    std::vector<uint64_t> commonData;
    LOG4CXX_INFO(armLogger(), "ARM::init" << " Starting Recovery for application: <" << appName.c_str() << ">");
    m_journalingMgr->init();
    LOG4CXX_INFO(armLogger(), "ARM::init" << " Starting Journaling Manager Recovery");
    m_journalingMgr->recover(Ref<IARMRecoveryView>(this), inputs, outputs, commonData);
    LOG4CXX_INFO(armLogger(), "ARM::init" << " Finished Journaling Manager Recovery");
    m_journalingMgr->startup();
    LOG4CXX_INFO(armLogger(), "ARM::init" << " Starting Paging Manager Recovery: Tasks");
    // One paging manager serves both task stores, so both are recovered before its single startup.
    m_taskPM->recover("PagingTasksInput", inputs);
    m_taskPM->recover("PagingTasksOutput", outputs);
    LOG4CXX_INFO(armLogger(), "ARM::init" << " Finished Paging Manager Recovery: Tasks");
    m_taskPM->startup();
    LOG4CXX_INFO(armLogger(), "ARM::init" << " Starting Paging Manager Recovery: Context");
    m_commonDataPM->recover("PagingCommonData", commonData);
    LOG4CXX_INFO(armLogger(), "ARM::init" << " Finished Paging Manager Recovery: Context");
    m_commonDataPM->startup();

    m_uid.init(m_app);
    ACE_Utils::UUID_GENERATOR::instance()->init();
    // Last on purpose: this call asks for slots, and a granted slot enters through onResource,
    // which needs the policy, the stores and the ids to be ready.
    registerAsConsumer();
}

// Each member is tested because the start can have stopped at any step. If registerAsConsumer
// failed, it has already destroyed the policy and set m_policy to null, so the policy is not
// destroyed a second time here.
void ARM::abandonStart() {
    if (m_policy) {
        IPolicy* policy = m_policy;
        m_policy = nullptr;
        policy->destory();
    }
    releaseBoundaryRegistration();
    if (m_taskPM) m_taskPM->cleanup(false);
    if (m_commonDataPM) m_commonDataPM->cleanup(false);
    if (m_journalingMgr) m_journalingMgr->cleanup(false);
}

// Can be called repeatedly: 0 stands for no registration, and the member is reset after the first
// attempt. The two internal references are taken off only if the boundary manager accepted the
// cancellation.
void ARM::releaseBoundaryRegistration() {
    if (m_boundaryRegistration == 0) return;
    if (boundaryManager::BoundaryManager::instance()->unregister(m_boundaryRegistration) >= 0) m_internalRefs -= 2;
    m_boundaryRegistration = 0;
}

// Returns 0 for a handled or ignored event and a negative result if the manager is out of service.
// With memory at level 1 and address space at 0, a severe event (3) for address space raises the
// common level from 1 to 2, and each session is told 2. With memory already at 2, the same event
// changes only the address space level and no session is called.
int32_t ARM::onEventTriggered(int32_t event, boundaryManager::IBoundaryElement* element) {
    const ACE_CString appName = getApplicationName();
    LOG4CXX_DEBUG(armLogger(), "ARM::onEventTriggered" << " Entered: App Name: <" << appName.c_str() << ">");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        LOG4CXX_DEBUG(armLogger(), "ARM::onEventTriggered" << " Entered: App Name: <" << appName.c_str() << ">");
        ACE_CString name;
        // A null element leaves the name empty, so it is ignored like an unknown element.
        if (element) element->getName(name);
        if (name != ORK_ARM_BOUNDARY_MEMORY && name != ORK_ARM_BOUNDARY_ADDRESS_SPACE) {
            LOG4CXX_DEBUG(armLogger(), "ARM::onEventTriggered" << " Boundry Element: <" << name.c_str()
                                                               << "> not implemened");
            return 0;
        }
        uint32_t oldLevel = 0;
        uint32_t newLevel = 0;
        {
            // The old level, the change and the new level belong under one write hold; otherwise
            // two events arriving together could each compare against the other's half-finished
            // change. The availability check comes first, so a manager out of service keeps its
            // levels.
            StateWriteHold state(m_stateLock);
            checkAvailable();
            oldLevel = getBoundaryLevel();
            applyEvent(event, name == ORK_ARM_BOUNDARY_MEMORY ? m_memoryLevel : m_addressSpaceLevel);
            newLevel = getBoundaryLevel();
        }
        if (oldLevel == newLevel) {
            LOG4CXX_DEBUG(armLogger(), "ARM::onEventTriggered" << "no action: Old State: <" << oldLevel
                                                               << "> new State: <" << newLevel << ">");
            return 0;
        }
        std::vector<Ref<ISSN>> sessions;
        {
            StateReadHold state(m_stateLock);
            // Checked again because the lock was free in between and the manager may have gone out
            // of service. The copied references keep the sessions alive once the hold ends.
            checkAvailable();
            sessions = m_sessionTable.present();
        }
        // Told outside every lock: a session adapting its paging may call back.
        for (const Ref<ISSN>& session : sessions) session->changePagingMode(static_cast<int32_t>(newLevel));
        LOG4CXX_DEBUG(armLogger(), "ARM::onEventTriggered" << " Finished: App Name: <" << appName.c_str() << ">");
        return 0;
    });
    LOG4CXX_DEBUG(armLogger(), "ARM::onEventTriggered" << " Finished:  app name: <" << appName.c_str() << "> hr: <"
                                                       << result << "> sev: <" << (result < 0 ? 1 : 0) << "> code: <"
                                                       << (result & 0xFFFFFF) << ">");
    return result;
}
