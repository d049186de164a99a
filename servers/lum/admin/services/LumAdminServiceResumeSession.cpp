// The service function of kelo:lumResumeSession.
#include "AdminSoap.h"
#include "LumAdminExec.h"
#include "LumAdminSessionCommands.h"

#include <log4cxx/logger.h>

int kelo__lumResumeSession(struct soap* soap, char* appName, unsigned int sessionId, char* comment, char* filter,
                        struct kelo__lumResumeSessionResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumResumeSession()" << " Entered: appName = " << (appName ? appName : "null"));
    Ref<IAdminCommand> command(new LumAdminResumeSessionCommand(soap, appName ? appName : "", sessionId,
                                                                comment ? comment : "", filter ? filter : ""));
    return LumAdminExec::instance()->executeCommand(command, soap);
}
