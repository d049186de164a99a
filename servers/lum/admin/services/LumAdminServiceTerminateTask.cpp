// The service function of kelo:lumTerminateTask.
#include "interfaces/adminsoap/AdminSoap.h"
#include "servers/lum/admin/LumAdminExec.h"
#include "servers/lum/admin/commands/LumAdminTerminateTaskCommand.h"

#include <log4cxx/logger.h>

int kelo__lumTerminateTask(struct soap* soap, char* appName, unsigned int sessionId,
                           struct kelo__TaskIDVector* taskIdList, char* comment, char* filter,
                           struct kelo__lumTerminateTaskResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumTerminateTask()" << " Entered: appName = " << (appName ? appName : "null"));
    return LumAdminExec::instance()->runCommand<LumAdminTerminateTaskCommand>(
        soap, appName ? appName : "", sessionId, taskIdList, comment ? comment : "", filter ? filter : "");
}
