// The service function of kelo:lumEnableApp.
#include "interfaces/adminsoap/AdminSoap.h"
#include "servers/lum/admin/commands/LumAdminEnableAppCommand.h"
#include "servers/lum/admin/LumAdminExec.h"

#include <log4cxx/logger.h>

int kelo__lumEnableApp(struct soap* soap, char* appName, struct kelo__lumEnableAppResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumEnableApp()" << " Entered: appName = " << (appName ? appName : "null"));
    return LumAdminExec::instance()->runCommand<LumAdminEnableAppCommand>(soap, appName ? appName : "");
}
