// The service function of kelo:lumDisableApp.
#include "interfaces/adminsoap/AdminSoap.h"
#include "servers/lum/admin/commands/LumAdminDisableAppCommand.h"
#include "servers/lum/admin/LumAdminExec.h"

#include <log4cxx/logger.h>

int kelo__lumDisableApp(struct soap* soap, char* appName, bool saveWorkload, struct kelo__lumDisableAppResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumDisableApp()" << " Entered: appName = " << (appName ? appName : "null"));
    return LumAdminExec::instance()->runCommand<LumAdminDisableAppCommand>(soap, appName ? appName : "", saveWorkload);
}
