#include "HistoryManager.h"

#include <log4cxx/logger.h>

namespace {

log4cxx::LoggerPtr logger() {
    static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("ork.history.HistoryManager");
    return instance;
}

}  // namespace

int32_t HistoryManager::queueRequest(const Ref<IHistoricable>& item, bool) {
    if (!item) return 0;
    ACE_CString table;
    int32_t result = item->getHistoryTableName(table);
    if (result < 0) return result;
    Ref<IHistoryLogger> writer;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = loggers_.find(table);
        if (found != loggers_.end()) writer = found->second;
    }
    if (!writer) {
        LOG4CXX_DEBUG(logger(), "HistoryManager::queueRequest : no writer for table <" << table.c_str()
                                                                                      << ">, row dropped.");
        return 0;
    }
    return item->onLogHistory(writer);
}

void HistoryManager::setLogger(const ACE_CString& tableName, const Ref<IHistoryLogger>& writer) {
    std::lock_guard<std::mutex> guard(lock_);
    loggers_[tableName] = writer;
}

void HistoryManager::init(const ACE_CString& applicationName, const Ref<IHistoryConfig>& config,
                          const std::set<ACE_CString>& tableNames) {
    std::lock_guard<std::mutex> guard(lock_);
    applicationName_ = applicationName;
    config_ = config;
    tableNames_ = tableNames;
    LOG4CXX_DEBUG(logger(), "HistoryManager::init application <" << applicationName.c_str() << "> tables: "
                                                                  << tableNames.size());
}

void HistoryManager::recover() { LOG4CXX_DEBUG(logger(), "HistoryManager::recover nothing to recover."); }

void HistoryManager::startup() { LOG4CXX_DEBUG(logger(), "HistoryManager::startup rows are written at once."); }

void HistoryManager::cleanup() { LOG4CXX_DEBUG(logger(), "HistoryManager::cleanup nothing queued."); }

void HistoryManager::dump() {
    std::lock_guard<std::mutex> guard(lock_);
    LOG4CXX_DEBUG(logger(), "HistoryManager::dump application <" << applicationName_.c_str()
                                                                 << "> queue size: 0, writers: " << loggers_.size());
}
