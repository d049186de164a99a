/*
 * Builds one line of text from an error and writes it if the logger has the level enabled. The two
 * functions for the thread's last error take it out, log it and set it again, so the caller can
 * still handle it.
 */
#include "common/logging/ErrorLog.h"

#include "base/ErrorCodes.h"
#include "base/KeloI18n.h"
#include "base/TextUtil.h"
#include "base/VorException.h"

namespace vor {

ACE_CString errorLogText(const IVorErrorInfo& error) {
    ACE_CString catalogueText;
    // A nonzero result replaces whatever the lookup left in the text.
    if (KeloI18n::instance()->i18n(static_cast<int32_t>(messageId(error.getCode())), error.getArguments(),
                                   catalogueText) != 0)
        catalogueText = "ERROR";
    ACE_CString text("Code[S");
    text += toString(messageId(error.getCode()));
    text += "]: ";
    text += error.getLocation();
    text += " ";
    text += error.getDetail();
    text += " ";
    text += error.getName();
    text += " ";
    text += catalogueText;
    return text;
}

void logError(const log4cxx::LoggerPtr& logger, const log4cxx::LevelPtr& level, const IVorErrorInfo& error) {
    // forcedLog does not check the level itself, so the test comes first; it also saves building
    // the text.
    if (logger->isEnabledFor(level)) logger->forcedLog(level, errorLogText(error).c_str(), LOG4CXX_LOCATION);
}

void logLastError(const log4cxx::LoggerPtr& logger, const log4cxx::LevelPtr& level, RepeatPace& pace) {
    IVorErrorInfo* error = takeLastError();
    if (!error) return;
    if (logger->isEnabledFor(level)) {
        const std::string line = pace.next(errorLogText(*error).c_str());
        if (!line.empty()) logger->forcedLog(level, line, LOG4CXX_LOCATION);
    }
    // Reached also when the level is off or the pace gave an empty line, so the error is kept in
    // those cases too.
    setLastError(error);
}

void logLastError(const log4cxx::LoggerPtr& logger, const log4cxx::LevelPtr& level) {
    IVorErrorInfo* error = takeLastError();
    if (!error) return;
    logError(logger, level, *error);
    setLastError(error);
}

}  // namespace vor
