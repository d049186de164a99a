// The service function of kelo:lumEnableApp.
#include "AdminSoap.h"
#include "LumAdminEnableAppCommand.h"
#include "LumAdminExec.h"

#include <log4cxx/logger.h>

int kelo__lumEnableApp(struct soap* soap, char* appName, struct kelo__lumEnableAppResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumEnableApp()" << " Entered: appName = " << (appName ? appName : "null"));
    Ref<IAdminCommand> command(new LumAdminEnableAppCommand(soap, appName ? appName : ""));
    return LumAdminExec::instance()->executeCommand(command, soap);
}
