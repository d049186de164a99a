// The service function of kelo:lumTerminateTask.
#include "AdminSoap.h"
#include "LumAdminExec.h"
#include "LumAdminTerminateTaskCommand.h"

#include <log4cxx/logger.h>

int kelo__lumTerminateTask(struct soap* soap, char* appName, unsigned int sessionId,
                           struct kelo__TaskIDVector* taskIdList, char* comment, char* filter,
                           struct kelo__lumTerminateTaskResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumTerminateTask()" << " Entered: appName = " << (appName ? appName : "null"));
    Ref<IAdminCommand> command(new LumAdminTerminateTaskCommand(soap, appName ? appName : "", sessionId, taskIdList,
                                                                comment ? comment : "", filter ? filter : ""));
    return LumAdminExec::instance()->executeCommand(command, soap);
}
