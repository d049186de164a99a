// The service function of kelo:lumUnregisterApp.
#include "interfaces/adminsoap/AdminSoap.h"
#include "servers/lum/admin/LumAdminExec.h"
#include "servers/lum/admin/commands/LumAdminUnregAppCommand.h"

#include <log4cxx/logger.h>

int kelo__lumUnregisterApp(struct soap* soap, char* appName, bool saveHist, struct kelo__lumUnregisterAppResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumUnRegisterApp()" << " Entered: appName = " << (appName ? appName : "null"));
    return LumAdminExec::instance()->runCommand<LumAdminUnregAppCommand>(soap, appName ? appName : "", saveHist);
}
