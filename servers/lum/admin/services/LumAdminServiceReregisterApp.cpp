// The service function of kelo:lumReregisterApp.
#include "interfaces/adminsoap/AdminSoap.h"
#include "servers/lum/admin/LumAdminExec.h"
#include "servers/lum/admin/commands/LumAdminReregAppCommand.h"

#include <log4cxx/logger.h>

int kelo__lumReregisterApp(struct soap* soap, struct kelo__AppNameVector* appNameList,
                           struct kelo__lumReregisterAppResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(), "kelo__lumReregisterApp()" << " Entered...");
    return LumAdminExec::instance()->runCommand<LumAdminReregAppCommand>(soap, appNameList);
}
