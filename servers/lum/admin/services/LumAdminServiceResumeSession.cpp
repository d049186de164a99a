// The service function of kelo:lumResumeSession.
#include "interfaces/adminsoap/AdminSoap.h"
#include "servers/lum/admin/LumAdminExec.h"
#include "servers/lum/admin/commands/LumAdminSessionCommands.h"

#include <log4cxx/logger.h>

int kelo__lumResumeSession(struct soap* soap, char* appName, unsigned int sessionId, char* comment, char* filter,
                        struct kelo__lumResumeSessionResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumResumeSession()" << " Entered: appName = " << (appName ? appName : "null"));
    return LumAdminExec::instance()->runCommand<LumAdminResumeSessionCommand>(
        soap, appName ? appName : "", sessionId, comment ? comment : "", filter ? filter : "");
}
