#ifndef SERVERS_ORK_FRONTEND_SESSIONLOG_H
#define SERVERS_ORK_FRONTEND_SESSIONLOG_H

#include <log4cxx/logger.h>

namespace frontend {

// The client session's logger, shared by its two source files.
inline log4cxx::LoggerPtr sessionLogger() {
    static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("ork.frontend.Session");
    return instance;
}

}  // namespace frontend

#endif
