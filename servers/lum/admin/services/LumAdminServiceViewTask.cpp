// The service function of kelo:lumViewTask.
#include "interfaces/adminsoap/AdminSoap.h"
#include "servers/lum/admin/LumAdminExec.h"
#include "servers/lum/admin/commands/LumAdminViewTaskCommand.h"

#include <log4cxx/logger.h>

int kelo__lumViewTask(struct soap* soap, char* appName, unsigned int sessionId, unsigned int taskId, char* filter,
                      int maxCap, struct kelo__lumViewTaskResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumViewTask()" << " Entered: appName = " << (appName ? appName : "null"));
    return LumAdminExec::instance()->runCommand<LumAdminViewTaskCommand>(soap, appName ? appName : "", sessionId,
                                                                         taskId, filter ? filter : "", maxCap);
}
