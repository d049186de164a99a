// The service function of kelo:lumStopSession.
#include "AdminSoap.h"
#include "LumAdminExec.h"
#include "LumAdminSessionCommands.h"

#include <log4cxx/logger.h>

int kelo__lumStopSession(struct soap* soap, char* appName, unsigned int sessionId, char* comment, char* filter,
                        struct kelo__lumStopSessionResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumStopSession()" << " Entered: appName = " << (appName ? appName : "null"));
    Ref<IAdminCommand> command(new LumAdminStopSessionCommand(soap, appName ? appName : "", sessionId,
                                                                comment ? comment : "", filter ? filter : ""));
    return LumAdminExec::instance()->executeCommand(command, soap);
}
