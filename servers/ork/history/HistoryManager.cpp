#include "servers/ork/history/HistoryManager.h"

#include "servers/ork/history/CsvLogger.h"
#include "common/logging/ErrorLog.h"
#include "servers/ork/history/HisMessageQueue.h"
#include "servers/ork/history/HistoryErrors.h"
#include "servers/ork/history/HistorySchema.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <ace/OS_NS_unistd.h>
#include <log4cxx/logger.h>

#include <cerrno>
#include <cstring>

namespace {

VOR_LOGGER_REF(historyManagerLogger, "DataHistory.HistoryLogger.HistoryManager")

const char SHUTDOWN[] = {'S', 'H', 'U', 'T', 'D', 'O', 'W', 'N'};
const uint32_t RECORDS_PER_SYNC = 500;
// Attempts a failing item still gets once the shutdown marker is queued.
const int ATTEMPTS_WHILE_STOPPING = 3;

#define MANAGER_LOCATION vor::location("HistoryManager", __LINE__)

ACE_CString systemError() { return ACE_CString(std::strerror(errno)); }

// Runs the body; what it throws is logged at the level in the common error
// form. Returns the failure's code (0 when none) and leaves it as the
// thread's last error.
template <class Body>
int32_t guarded(long line, const log4cxx::LevelPtr& level, Body&& body) {
    const int32_t result = vor::runGuarded("HistoryManager", line, [&]() -> int32_t {
        body();
        return 0;
    });
    if (result < 0) vor::logLastError(historyManagerLogger(), level);
    return result;
}

// The same, the failure dropped once logged.
template <class Body>
void logged(long line, const log4cxx::LevelPtr& level, Body&& body) {
    if (guarded(line, level, body) < 0) delete vor::takeLastError();
}

}  // namespace

HistoryManager::HistoryManager() : queue_(new HisMessageQueue()) {
    // Installed at once rather than at startup, so that nothing queued
    // before the worker starts can block its producer or be lost.
    msg_queue(queue_);
}

HistoryManager::~HistoryManager() {
    LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::~HistoryManager enter");
    if (thr_count() > 0) cleanup();
    for (auto& entry : writers_) {
        if (entry.second->fini() < 0) delete vor::takeLastError();
    }
    writers_.clear();
    config_ = Ref<IHistoryConfig>();
    drainQueue();
    msg_queue(nullptr);
    delete queue_;
    LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::~HistoryManager exit");
}

void HistoryManager::drainQueue() {
    ACE_Message_Block* message = nullptr;
    ACE_Time_Value now(ACE_Time_Value::zero);
    while (!queue_->is_empty() && queue_->dequeue_head(message, &now) != -1) {
        if (message->data_block() != shutdownMarker_.load() && message->length() == sizeof(IHistoricable*)) {
            IHistoricable* item = nullptr;
            std::memcpy(&item, message->rd_ptr(), sizeof item);
            if (item && item->decRef() == 0) delete item;
        }
        message->release();
    }
    shutdownMarker_ = nullptr;
}

void HistoryManager::init(const ACE_CString& applicationName, const Ref<IHistoryConfig>& config,
                          const std::set<ACE_CString>& tableNames) {
    LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::init enter");
    config_ = config;
    retry_ = false;
    if (!config_) {
        // A profile read without the history library's settings.
        LOG4CXX_WARN(historyManagerLogger(), "HistoryManager::init : application <" << applicationName.c_str()
                                                                      << "> has no history settings; nothing is written.");
        return;
    }
    config_->setApplicationName(applicationName);
    for (const ACE_CString& table : tableNames) makeWriter(table, true);
    LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::init exit");
}

Ref<IHistoryLogger> HistoryManager::makeWriter(const ACE_CString& tableName, bool checked) {
    Ref<IHistoryLogger> writer(createHistoryLogger(""));
    if (writer->init(config_, tableName, HistorySchema::instance()->getColumns(tableName, 3)) < 0) {
        IVorErrorInfo* error = vor::takeLastError();
        if (checked) {
            if (error) vor::logError(historyManagerLogger(), log4cxx::Level::getError(), *error);
            vor::rethrowError(error);
        }
        delete error;
    }
    writers_[tableName] = writer;
    return writer;
}

void HistoryManager::recover() {
    LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::recover enter");
    LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::recover exit");
}

void HistoryManager::startup() {
    LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::startup enter");
    logged(__LINE__, log4cxx::Level::getWarn(), [&] {
        if (open() == -1) vor::throwError(history::WORKER_START_FAILED, "", MANAGER_LOCATION, {systemError()});
        LOG4CXX_INFO(historyManagerLogger(), "HistoryManager::startup() : " << " started worker thread(s)");
    });
    LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::startup exit");
}

int HistoryManager::open(void*) {
    LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::open enter");
    const int result = activate(THR_NEW_LWP | THR_JOINABLE, 1);
    LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::open exit");
    return result;
}

int HistoryManager::close(u_long) {
    LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::close enter");
    LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::close exit");
    return 0;
}

int32_t HistoryManager::queueRequest(const Ref<IHistoricable>& item, bool atTail) {
    LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::queueRequest enter");
    const int32_t result = guarded(__LINE__, log4cxx::Level::getWarn(), [&] {
        IHistoricable* raw = item.get();
        if (raw) raw->incRef();
        ACE_Message_Block* message = new ACE_Message_Block(sizeof raw);
        message->copy(reinterpret_cast<const char*>(&raw), sizeof raw);
        // Counted before the worker can take it, so that no waiter is let go
        // by an item it did not wait for.
        written_.queued();
        const int queued = atTail ? queue_->enqueue_tail(message) : queue_->enqueue_head(message);
        if (queued == -1) {
            const ACE_CString reason = systemError();
            written_.finished();
            message->release();
            if (raw && raw->decRef() == 0) delete raw;
            vor::throwError(history::QUEUE_FAILED, "", MANAGER_LOCATION, {reason});
        }
    });
    LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::queueRequest exit");
    return result;
}

int HistoryManager::svc() {
    LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::svc enter");
    try {
        ACE_Message_Block* message = nullptr;
        for (;;) {
            LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::svc() " << " retrieving next item from queue");
            message = nullptr;
            const int taken = queue_->dequeue_head(message);
            ACE_Data_Block* marker = shutdownMarker_.load();
            if (marker && message && message->data_block() == marker) break;
            if (taken == -1 || !message) {
                // A closed queue gives nothing ever again.
                if (queue_->deactivated()) break;
                logged(__LINE__, log4cxx::Level::getWarn(), [&] {
                    vor::throwError(history::NULL_MESSAGE, "", MANAGER_LOCATION,
                                    {"Retrieved null message from queue"});
                });
                continue;
            }
            IHistoricable* raw = nullptr;
            std::memcpy(&raw, message->rd_ptr(), sizeof raw);
            message->release();
            // The message's reference passes to the holder.
            Ref<IHistoricable> item(raw);
            if (raw) raw->decRef();
            if (item) logNext(item);
            // Written records reach the files at each flush: only then can a
            // reader of the files find them.
            if (++unflushed_ >= RECORDS_PER_SYNC || queue_->is_empty()) {
                syncWriters();
                written_.finished(unflushed_);
                unflushed_ = 0;
            }
        }
        if (message) message->release();
        shutdownMarker_ = nullptr;
    } catch (...) {
        LOG4CXX_INFO(historyManagerLogger(), "HistoryManager::svc : the worker ends on an unexpected failure.");
    }
    LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::svc exit");
    return 0;
}

void HistoryManager::logNext(const Ref<IHistoricable>& item) {
    LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::logNext enter");
    logged(__LINE__, log4cxx::Level::getWarn(), [&] {
        ACE_CString table;
        if (item->getHistoryTableName(table) < 0) vor::rethrowError(vor::takeLastError());
        if (!config_) {
            LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::logNext : no history settings, the <" << table.c_str()
                                                                                        << "> record is dropped.");
            return;
        }
        const auto found = writers_.find(table);
        const Ref<IHistoryLogger> writer = found != writers_.end() ? found->second : makeWriter(table, false);
        if (retry_) {
            ACE_OS::sleep(static_cast<u_int>(*config_->getRetryDelay()));
            retry_ = false;
            resetWriters();
        }
        if (item->onLogHistory(writer) < 0) {
            // Retried every retry delay: the same failure is told once, then at a bounded rate.
            vor::logLastError(historyManagerLogger(), log4cxx::Level::getWarn(), repeatedFailure_);
            delete vor::takeLastError();
            if (!giveUpWhileStopping(table)) {
                retry_ = true;
                // Ahead of everything else: it is the next item taken.
                if (queueRequest(item, false) < 0) delete vor::takeLastError();
            }
        } else {
            failuresWhileStopping_ = 0;
        }
    });
    LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::logNext exit");
}

bool HistoryManager::giveUpWhileStopping(const ACE_CString& tableName) {
    // Retried without limit while running; once the manager stops, a record
    // that cannot be written must not hold back the shutdown for ever.
    if (!shutdownMarker_.load() || ++failuresWhileStopping_ < ATTEMPTS_WHILE_STOPPING) return false;
    failuresWhileStopping_ = 0;
    retry_ = false;
    LOG4CXX_ERROR(historyManagerLogger(), "HistoryManager::logNext : a <" << tableName.c_str() << "> record failed "
                                                            << ATTEMPTS_WHILE_STOPPING
                                                            << " times while stopping and is dropped.");
    return true;
}

bool HistoryManager::waitForQueuedWrites(std::chrono::milliseconds bound) {
    return written_.waitForEarlier(bound);
}

void HistoryManager::syncWriters() {
    for (auto& entry : writers_)
        if (entry.second->sync() < 0) delete vor::takeLastError();
}

void HistoryManager::resetWriters() {
    for (auto& entry : writers_)
        if (entry.second->reset() < 0) delete vor::takeLastError();
}

void HistoryManager::cleanup() {
    LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::cleanup enter");
    logged(__LINE__, log4cxx::Level::getWarn(), [&] {
        ACE_Message_Block* marker = new ACE_Message_Block(sizeof SHUTDOWN);
        marker->copy(SHUTDOWN, sizeof SHUTDOWN);
        shutdownMarker_ = marker->data_block();
        if (queue_->enqueue_tail(marker) == -1) {
            const ACE_CString reason = systemError();
            shutdownMarker_ = nullptr;
            marker->release();
            vor::throwError(history::QUEUE_FAILED, "", MANAGER_LOCATION, {reason});
        }
        if (wait() == -1) vor::throwError(history::WORKER_WAIT_FAILED, "", MANAGER_LOCATION, {systemError()});
    });
    LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::cleanup exit");
}

void HistoryManager::dump() {
    LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::dump : Enter");
    try {
        LOG4CXX_INFO(historyManagerLogger(), "HistoryManager::dump" << " : " << "Queue State <" << queue_->state() << "> "
                                                      << "Queue Size <" << queue_->message_count() << "> "
                                                      << "Shutdown <" << (shutdownMarker_.load() ? 1 : 0) << ">");
    } catch (...) {
        LOG4CXX_INFO(historyManagerLogger(), "HistoryManager::dump : failed.");
    }
    LOG4CXX_DEBUG(historyManagerLogger(), "HistoryManager::dump : Exit");
}
