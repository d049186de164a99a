// The service function of kelo:lumSetLogLevel.
#include "interfaces/adminsoap/AdminSoap.h"
#include "servers/lum/admin/LumAdminExec.h"
#include "servers/lum/admin/commands/LumAdminSetLogLevelCommand.h"
#include "common/logging/Logging.h"

#include <log4cxx/logger.h>

int kelo__lumSetLogLevel(struct soap* soap, char* appName, char* loggerName, int logLevel,
                         struct kelo__lumSetLogLevelResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumSetLogLevel()" << " Entered: logger ='" << (loggerName ? loggerName : "null")
                                           << "' appName = '" << (appName ? appName : "null") << "' log level ='"
                                           << vor::levelFromNumber(logLevel)->toString() << "'");
    return LumAdminExec::instance()->runCommand<LumAdminSetLogLevelCommand>(soap, appName ? appName : "",
                                                                            loggerName ? loggerName : "", logLevel);
}
