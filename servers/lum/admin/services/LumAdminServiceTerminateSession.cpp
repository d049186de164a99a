// The service function of kelo:lumTerminateSession.
#include "interfaces/adminsoap/AdminSoap.h"
#include "servers/lum/admin/LumAdminExec.h"
#include "servers/lum/admin/commands/LumAdminSessionCommands.h"

#include <log4cxx/logger.h>

int kelo__lumTerminateSession(struct soap* soap, char* appName, unsigned int sessionId, char* comment, char* filter,
                        struct kelo__lumTerminateSessionResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumTerminateSession()" << " Entered: appName = " << (appName ? appName : "null"));
    return LumAdminExec::instance()->runCommand<LumAdminTerminateSessionCommand>(
        soap, appName ? appName : "", sessionId, comment ? comment : "", filter ? filter : "");
}
