/*
 * Keeps one table of logger levels per application behind m_lock: a later level for the same
 * logger replaces the earlier one, and levelsOf hands out a copy.
 */
#include "servers/ork/tepconn/TepLogLevelBook.h"

void TepLogLevelBook::remember(const ACE_CString& application, const ACE_CString& loggerName, int32_t level) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_levels[application][loggerName] = level;
}

void TepLogLevelBook::levelsOf(const ACE_CString& application, Levels& levels) const {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_levels.find(application);
    if (found != m_levels.end()) levels = found->second;
}

void TepLogLevelBook::clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_levels.clear();
}
