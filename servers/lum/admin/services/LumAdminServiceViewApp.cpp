// The service function of kelo:lumViewApp.
#include "interfaces/adminsoap/AdminSoap.h"
#include "servers/lum/admin/LumAdminExec.h"
#include "servers/lum/admin/commands/LumAdminViewAppCommand.h"

#include <log4cxx/logger.h>

int kelo__lumViewApp(struct soap* soap, char* appName, char* consumerId, char* filter, bool detail,
                     struct kelo__lumViewAppResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumViewApp()" << " Entered: appName = " << (appName ? appName : "null"));
    return LumAdminExec::instance()->runCommand<LumAdminViewAppCommand>(
        soap, appName ? appName : "", consumerId ? consumerId : "", filter ? filter : "", detail);
}
