// The service function of kelo:lumModSession.
#include "AdminSoap.h"
#include "LumAdminExec.h"
#include "LumAdminSessionCommands.h"

#include <log4cxx/logger.h>

int kelo__lumModSession(struct soap* soap, char* appName, unsigned int sessionId, char* filter, char* modStr,
                        struct kelo__lumModSessionResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumModSession()" << " Entered: appName = " << (appName ? appName : "null"));
    Ref<IAdminCommand> command(new LumAdminModSessionCommand(soap, appName ? appName : "", sessionId,
                                                             filter ? filter : "", modStr ? modStr : ""));
    return LumAdminExec::instance()->executeCommand(command, soap);
}
