// The journaling manager's recovery after a restart: the session metadata,
// the sessions and their tasks are rebuilt from the journal stores and handed
// to their owners, and the handles of their paged data are collected for the
// paging stores. A record that is not rebuilt is removed from its store, so
// that its block is free and no later start finds it again.
#include "servers/ork/persistence/JournalingManager.h"

#include "common/logging/ErrorLog.h"
#include "profile/JournalRecoveryViews.h"
#include "base/KeloI18n.h"
#include "servers/ork/persistence/PersistenceErrors.h"
#include "profile/SessionMetadataConfig.h"
#include "servers/ork/persistence/SwimCookie.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <ace/Message_Block.h>
#include <log4cxx/logger.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace {

VOR_LOGGER_REF(journalRecoveryLogger, "ork.paging.JournalingManager")

const char* const METADATA_STORE = "JournalingSessionTagConfig";
const char* const SESSION_STORE = "JournalingSessions";
const char* const TASK_STORE = "JournalingTasks";

ACE_CString journalRecoveryDecimal(uint64_t value) { return toString(static_cast<unsigned long long>(value)); }

void info(const ACE_CString& text) { LOG4CXX_INFO(journalRecoveryLogger(), "JournalingManager::recover " << text.c_str()); }

void warnLastError() {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(journalRecoveryLogger(), log4cxx::Level::getWarn(), *error);
}

// The records of one store's scan; those not yet handed on are released.
class ScannedRecords {
public:
    ~ScannedRecords() {
        for (auto& record : records_)
            if (record.second) record.second->release();
    }
    ISwapImageManager::RecoveryMap& map() { return records_; }
    size_t size() const { return records_.size(); }
    static void release(ACE_Message_Block*& record) {
        if (record) record->release();
        record = nullptr;
    }

private:
    ISwapImageManager::RecoveryMap records_;
};

void scan(const Ref<ISwapImageManager>& store, ScannedRecords& records, uint32_t batch) {
    // A failed scan still leaves the records found before it.
    if (store && store->recover(records.map(), batch) < 0) warnLastError();
}

// Removes a record recovery does not rebuild; the store logs a failure.
void dropRecord(const Ref<ISwapImageManager>& store, uint64_t handle) {
    if (store && store->remove(handle) < 0) delete vor::takeLastError();
}

void collect(uint64_t handle, std::vector<uint64_t>& handles) {
    if (handle != ISwapImageManager::NO_ENTRY) handles.push_back(handle);
}

// A session rebuilt from its record, with the records it owns.
struct RebuiltSession {
    Ref<ISSNRecoveryView> session;
    uint64_t record;
    std::vector<uint64_t> taskRecords;
};

}  // namespace

void JournalingManager::recover(const Ref<IARMRecoveryView>& arm, std::vector<uint64_t>& taskInputs,
                                std::vector<uint64_t>& taskOutputs, std::vector<uint64_t>& commonData) {
    LOG4CXX_DEBUG(journalRecoveryLogger(), "JournalingManager::recover enter");
    if (!arm) throw std::invalid_argument("JournalingManager::recover: no application resource manager");
    info(vor::messageText(persist_message::RECOVERY_STARTS));

    // Session metadata, handed to the profile.
    Ref<ISwapImageManager> metadataStore;
    getSwim(METADATA_STORE, metadataStore);
    ScannedRecords metadata;
    scan(metadataStore, metadata, METADATA_BATCH);
    info(vor::formatMessage(persist_message::METADATA_RECORDS_READ, journalRecoveryDecimal(metadata.size())));
    Ref<IApplicationProfile> profile = arm->getApplicationProfile();
    for (auto& record : metadata.map()) {
        Ref<SessionMetadataConfig> config(new SessionMetadataConfig(swim::lowCookie(record.first),
                                                                    swim::highCookie(record.first)));
        const int32_t result = config->deserialize(record.second);
        ScannedRecords::release(record.second);
        if (result < 0) {
            warnLastError();
            dropRecord(metadataStore, record.first);
            continue;
        }
        profile->addSessionMetadataConfig(config);
    }
    info(vor::messageText(persist_message::RECOVERED_METADATA));

    // Sessions, by id.
    Ref<ISwapImageManager> sessionStore;
    getSwim(SESSION_STORE, sessionStore);
    ScannedRecords sessionRecords;
    scan(sessionStore, sessionRecords, SESSION_BATCH);
    info(vor::formatMessage(persist_message::SESSION_RECORDS_READ, journalRecoveryDecimal(sessionRecords.size())));
    info(vor::messageText(persist_message::RECOVERING_SESSIONS));
    std::map<uint32_t, RebuiltSession> sessions;
    for (auto& record : sessionRecords.map()) {
        Ref<ISSNRecoveryView> session;
        const int32_t result = arm->createSession(record.first, record.second, session);
        ScannedRecords::release(record.second);
        if (result < 0 || !session) {
            if (result < 0) warnLastError();
            LOG4CXX_WARN(journalRecoveryLogger(), "JournalingManager::recover The session record <"
                                       << journalRecoveryDecimal(record.first).c_str() << "> gave no session: it is removed.");
            dropRecord(sessionStore, record.first);
            continue;
        }
        sessions[session->getSessionId()] = RebuiltSession{session, record.first, {}};
    }
    info(vor::formatMessage(persist_message::SESSIONS_REBUILT, journalRecoveryDecimal(sessions.size())));

    // Tasks, each to its session. The store is read even without sessions, so
    // that orphans are removed.
    info(vor::messageText(persist_message::READING_TASKS));
    Ref<ISwapImageManager> taskStore;
    getSwim(TASK_STORE, taskStore);
    ScannedRecords taskRecords;
    scan(taskStore, taskRecords, TASK_BATCH);
    info(vor::formatMessage(persist_message::TASK_RECORDS_READ, journalRecoveryDecimal(taskRecords.size())));
    info(vor::messageText(persist_message::RECOVERING_TASKS));
    for (auto& record : taskRecords.map()) {
        Ref<ITaskRecoveryView> task = arm->createTask(record.first);
        if (!task) throw std::bad_alloc();
        TaskJournalCounters counters{};
        const int32_t result = task->deserialize(record.second, counters);
        ScannedRecords::release(record.second);
        if (result < 0) {
            warnLastError();
            dropRecord(taskStore, record.first);
            continue;
        }
        auto owner = sessions.find(task->getSessionId());
        if (owner == sessions.end()) {
            LOG4CXX_DEBUG(journalRecoveryLogger(), "JournalingManager::recover "
                                        << vor::formatMessage(persist_message::TASK_WITHOUT_SESSION,
                                                              toString(task->getSessionId()))
                                               .c_str());
            dropRecord(taskStore, record.first);
            continue;
        }
        owner->second.session->addTask(task, counters);
        owner->second.taskRecords.push_back(record.first);
    }
    info(vor::messageText(persist_message::TASKS_RECOVERED));

    // Sessions that add up are registered and their paged data kept.
    for (auto& entry : sessions) {
        RebuiltSession& rebuilt = entry.second;
        if (rebuilt.session->checkSelfConsistency() < 0) {
            warnLastError();
            dropRecord(sessionStore, rebuilt.record);
            for (uint64_t task : rebuilt.taskRecords) dropRecord(taskStore, task);
            continue;
        }
        arm->createSession(rebuilt.session);
        collect(rebuilt.session->getCommonDataHandle(), commonData);
        std::vector<Ref<ITaskRecoveryView>> tasks;
        rebuilt.session->getTaskList(tasks);
        for (const Ref<ITaskRecoveryView>& task : tasks) {
            collect(task->getInputHandle(), taskInputs);
            collect(task->getOutputHandle(), taskOutputs);
        }
    }
    LOG4CXX_DEBUG(journalRecoveryLogger(), "JournalingManager::recover exit");
}
