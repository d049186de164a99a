// Start-up of an application's resource manager: its policy, boundary
// registration, history, paging and journaling managers, the recovery of
// the previous run's sessions, and its registration as resource consumer.
#include "servers/ork/arm/ARM.h"

#include "servers/ork/boundary/BoundaryManager.h"
#include "servers/ork/history/HistorySchema.h"
#include "servers/ork/persistence/JournalingManager.h"
#include "servers/ork/arm/OrkARMSupport.h"
#include "servers/ork/persistence/PagingManager.h"

#include <ace/UUID.h>

#include <set>

using namespace armsupport;

void ARM::init() {
    LOG4CXX_DEBUG(armLogger(), "ARM::init" << " Entered:...");
    if (!m_app) {
        ARM_ASSERT_FAILED("m_app != 0");
        vor::throwError(ARM_NO_PROFILE, "", ARM_LOCATION);
    }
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

void ARM::startCollaborators(const ACE_CString& appName) {
    m_policy->init(Ref<IARM>(this));
    ++m_internalRefs;

    const std::vector<ACE_CString> elements{"AvailableMemory", "AvailableVirtualAddressSpace"};
    if (boundaryManager::BoundaryManager::instance()->registerEventHandler(this, elements, m_boundaryRegistration) <
        0) {
        vor::logLastError(armLogger(), log4cxx::Level::getError());
        vor::rethrowError(vor::takeLastError());
    }
    m_internalRefs += 2;

    Ref<IHistoryConfig> historyConfig = m_app->getHistoryConfig();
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
    registerAsConsumer();
}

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

void ARM::releaseBoundaryRegistration() {
    if (m_boundaryRegistration == 0) return;
    if (boundaryManager::BoundaryManager::instance()->unregister(m_boundaryRegistration) >= 0) m_internalRefs -= 2;
    m_boundaryRegistration = 0;
}
