#ifndef SERVERS_ORK_FRONTEND_SESSIONLOG_H
#define SERVERS_ORK_FRONTEND_SESSIONLOG_H

#include <log4cxx/logger.h>
#include "base/VorLogger.h"

namespace frontend {

// The client session's logger, shared by its two source files.
inline VOR_LOGGER_REF(sessionLogger, "ork.frontend.Session")

}  // namespace frontend

#endif
