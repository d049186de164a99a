// The service function of kelo:lumTerminateSession.
#include "AdminSoap.h"
#include "LumAdminExec.h"
#include "LumAdminSessionCommands.h"

#include <log4cxx/logger.h>

int kelo__lumTerminateSession(struct soap* soap, char* appName, unsigned int sessionId, char* comment, char* filter,
                        struct kelo__lumTerminateSessionResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumTerminateSession()" << " Entered: appName = " << (appName ? appName : "null"));
    Ref<IAdminCommand> command(new LumAdminTerminateSessionCommand(soap, appName ? appName : "", sessionId,
                                                                comment ? comment : "", filter ? filter : ""));
    return LumAdminExec::instance()->executeCommand(command, soap);
}
