// The service function of kelo:lumStopSession.
#include "interfaces/adminsoap/AdminSoap.h"
#include "servers/lum/admin/LumAdminExec.h"
#include "servers/lum/admin/commands/LumAdminSessionCommands.h"

#include <log4cxx/logger.h>

int kelo__lumStopSession(struct soap* soap, char* appName, unsigned int sessionId, char* comment, char* filter,
                        struct kelo__lumStopSessionResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumStopSession()" << " Entered: appName = " << (appName ? appName : "null"));
    return LumAdminExec::instance()->runCommand<LumAdminStopSessionCommand>(
        soap, appName ? appName : "", sessionId, comment ? comment : "", filter ? filter : "");
}
