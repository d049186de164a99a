#ifndef SOLO_LIBRUD_RUDLOG_H
#define SOLO_LIBRUD_RUDLOG_H

#include "base/KeloI18n.h"

#include <log4cxx/logger.h>

#include <cstdint>

// Writes a catalogue message of the library: the method's name, a blank and
// the catalogue text of the id filled with the texts ("ERROR" when the
// catalogue has no text for it).
namespace rud {

void logMessageArgs(const log4cxx::LoggerPtr& logger, const log4cxx::LevelPtr& level, const char* method,
                    int32_t messageId, const vor::ArgList& args);

template <class... Texts>
void logMessage(const log4cxx::LoggerPtr& logger, const log4cxx::LevelPtr& level, const char* method,
                int32_t messageId, const Texts&... texts) {
    if (!logger->isEnabledFor(level)) return;
    logMessageArgs(logger, level, method, messageId, vor::ArgList{ACE_CString(texts)...});
}

}  // namespace rud

#endif
