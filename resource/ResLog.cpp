/*
 * Looks up catalogue texts and writes them through log4cxx while keeping the thread's last error
 * intact. logMessage tests the level before it calls catalogueText, so a disabled level costs no
 * lookup. logAndDropLastError is the counterpart: it consumes the pending error instead of putting
 * it back.
 */
#include "resource/ResLog.h"

#include "common/logging/ErrorLog.h"
#include "base/KeloI18n.h"
#include "base/VorException.h"
#include "solo/librud/rud.h"

#include <memory>

namespace resmngr {

log4cxx::LoggerPtr logger(const char* className) {
    return log4cxx::Logger::getLogger(std::string("servers.common.resmngr.") + className);
}

ACE_CString catalogueText(int32_t messageId, const vor::ArgList& arguments) {
    // A failed lookup leaves its own error behind; the caller's is put back.
    IVorErrorInfo* kept = vor::takeLastError();
    ACE_CString text;
    if (KeloI18n::instance()->i18n(messageId, arguments, text) != 0) text = "ERROR";
    vor::setLastError(kept);
    return text;
}

void logMessage(const log4cxx::LoggerPtr& logger, const log4cxx::LevelPtr& level, int32_t messageId,
                const vor::ArgList& arguments) {
    // forcedLog makes no level test of its own, so this one decides.
    if (logger->isEnabledFor(level))
        logger->forcedLog(level, catalogueText(messageId, arguments).c_str(), LOG4CXX_LOCATION);
}

log4cxx::LevelPtr dumpLevel(int level) {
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

int32_t rudErrno() { return *__rud_errno_location(); }

ACE_CString rudErrorText(int32_t number) {
    const char* text = rud_strerror(number);
    return text ? text : "";
}

void logAndDropLastError(const log4cxx::LoggerPtr& logger) {
    // Owning the error deletes it after logging; with none pending nothing is written.
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(logger, log4cxx::Level::getWarn(), *error);
}

}  // namespace resmngr
