#include "OrkAdminManager.h"

OrkAdminManager* OrkAdminManager::instance() {
    static OrkAdminManager* const manager = new OrkAdminManager();
    return manager;
}

int32_t OrkAdminManager::setLogLevel(const ACE_CString& applicationName, const ACE_CString& loggerName,
                                     int32_t level) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_loggerLevels[applicationName][loggerName] = level;
    return 0;
}

void OrkAdminManager::getLoggerLevels(const ACE_CString& applicationName, LoggerLevels& levels) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const auto found = m_loggerLevels.find(applicationName);
    if (found != m_loggerLevels.end()) levels = found->second;
}
