// The service function of kelo:lumViewSession.
#include "interfaces/adminsoap/AdminSoap.h"
#include "servers/lum/admin/LumAdminExec.h"
#include "servers/lum/admin/commands/LumAdminViewSessionCommand.h"

#include <log4cxx/logger.h>

int kelo__lumViewSession(struct soap* soap, char* appName, unsigned int sessionId, char* filter, int maxCap,
                         struct kelo__lumViewSessionResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(), "kelo__lumViewSession()"
                                                        << " Entered: appName = " << (appName ? appName : "null")
                                                        << ", filter = " << (filter ? filter : "null"));
    return LumAdminExec::instance()->runCommand<LumAdminViewSessionCommand>(soap, appName ? appName : "", sessionId,
                                                                            filter ? filter : "", maxCap);
}
