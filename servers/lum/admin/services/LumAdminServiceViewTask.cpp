// The service function of kelo:lumViewTask.
#include "AdminSoap.h"
#include "LumAdminExec.h"
#include "LumAdminViewTaskCommand.h"

#include <log4cxx/logger.h>

int kelo__lumViewTask(struct soap* soap, char* appName, unsigned int sessionId, unsigned int taskId, char* filter,
                      int maxCap, struct kelo__lumViewTaskResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumViewTask()" << " Entered: appName = " << (appName ? appName : "null"));
    Ref<IAdminCommand> command(new LumAdminViewTaskCommand(soap, appName ? appName : "", sessionId, taskId,
                                                           filter ? filter : "", maxCap));
    return LumAdminExec::instance()->executeCommand(command, soap);
}
