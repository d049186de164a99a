#ifndef SERVERS_TEP_DAEMON_LINKSUPPORT_H
#define SERVERS_TEP_DAEMON_LINKSUPPORT_H

#include "common/logging/ErrorLog.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <memory>

// What the manager link's source files share: its logger and the end of its
// method frame.
namespace tep {
namespace link {

inline VOR_LOGGER_REF(logger, "tep.frontend.OrkHandler")

// Logs the thread's last error at ERROR, when there is one, and deletes it.
inline void logAndDropLastError() {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(logger(), log4cxx::Level::getError(), *error);
}

}  // namespace link
}  // namespace tep

#endif
