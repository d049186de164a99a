/*
 * Translates level numbers to log4cxx levels, to display texts and from LOG_ names, and sets them
 * on the loggers that exist at the time of the call. A number that is no level is not refused when
 * set: it switches logging off, and so does the -1 returned for an unknown name. isValidLevel
 * tells such numbers apart beforehand.
 */
#include "common/logging/Logging.h"

#include "base/VorUtil.h"

#include <log4cxx/logmanager.h>

#include <strings.h>

namespace vor {

log4cxx::LevelPtr levelFromNumber(int32_t level) {
    switch (level) {
    case 0: return log4cxx::Level::getFatal();
    case 1: return log4cxx::Level::getError();
    case 2: return log4cxx::Level::getWarn();
    case 3: return log4cxx::Level::getInfo();
    case 5: return log4cxx::Level::getDebug();
    case 6:
    case 7: return log4cxx::Level::getAll();
    default: return log4cxx::Level::getOff();
    }
}

// The texts name the calls the administration log lines have always shown;
// 5 shows the WARN text as it always has.
ACE_CString levelText(int32_t level) {
    switch (level) {
    case 0: return "com_corvane_log4cxx_097::Level::getFatal()";
    case 1: return "com_corvane_log4cxx_097::Level::getError()";
    case 2:
    case 5: return "com_corvane_log4cxx_097::Level::getWarn()";
    case 3: return "com_corvane_log4cxx_097::Level::getInfo()";
    case 6:
    case 7: return "com_corvane_log4cxx_097::Level::getAll()";
    default: return "com_corvane_log4cxx_097::Level::getOff()";
    }
}

bool isValidLevel(int32_t level) { return level >= 0 && level <= 7 && level != 4; }

int32_t levelFromText(const ACE_CString& text) {
    static const struct {
        const char* name;
        int32_t level;
    } names[] = {{"LOG_FATAL", 0}, {"LOG_ERROR", 1}, {"LOG_WARN", 2}, {"LOG_INFO", 3}, {"LOG_DEBUG", 5}, {"LOG_ALL", 7}};
    // The whole name has to match, in any case: "log_warn" gives 2, "WARN" gives -1.
    for (const auto& entry : names)
        if (strcasecmp(text.c_str(), entry.name) == 0) return entry.level;
    return -1;
}

bool isKnownCategory(const ACE_CString& loggerName) {
    static const char* const prefixes[] = {"lum", "ork", "tep", "lum_all", "ork_all", "tep_all", "workload"};
    // Position 0 means that the name begins with the prefix, with case respected.
    for (const char* prefix : prefixes)
        if (loggerName.find(prefix) == 0) return true;
    return false;
}

void setLogLevel(const ACE_CString& prefix, int32_t level) {
    log4cxx::LevelPtr newLevel = levelFromNumber(level);
    for (const auto& logger : log4cxx::LogManager::getCurrentLoggers()) {
        ACE_CString name(logger->getName().c_str());
        // Only this copy of the logger's name is lowered, so the prefix must come in lower case:
        // "tep" reaches a logger "Tep.x", "Tep" reaches none.
        toLowerCase(name);
        if (name.find(prefix) == 0) logger->setLevel(newLevel);
    }
}

void setAllLogLevels(int32_t level) {
    log4cxx::LevelPtr newLevel = levelFromNumber(level);
    for (const auto& logger : log4cxx::LogManager::getCurrentLoggers()) logger->setLevel(newLevel);
    // The root is not among the current loggers. Loggers without a level of their own inherit from
    // it, including those created later.
    log4cxx::Logger::getRootLogger()->setLevel(newLevel);
}

void disableAllLogging() { setAllLogLevels(-1); }

}  // namespace vor
