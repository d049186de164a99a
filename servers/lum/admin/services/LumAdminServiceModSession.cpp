// The service function of kelo:lumModSession.
#include "interfaces/adminsoap/AdminSoap.h"
#include "servers/lum/admin/LumAdminExec.h"
#include "servers/lum/admin/commands/LumAdminSessionCommands.h"

#include <log4cxx/logger.h>

int kelo__lumModSession(struct soap* soap, char* appName, unsigned int sessionId, char* filter, char* modStr,
                        struct kelo__lumModSessionResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumModSession()" << " Entered: appName = " << (appName ? appName : "null"));
    return LumAdminExec::instance()->runCommand<LumAdminModSessionCommand>(soap, appName ? appName : "", sessionId,
                                                                           filter ? filter : "", modStr ? modStr : "");
}
