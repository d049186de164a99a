// The service function of kelo:lumDisableApp.
#include "AdminSoap.h"
#include "LumAdminDisableAppCommand.h"
#include "LumAdminExec.h"

#include <log4cxx/logger.h>

int kelo__lumDisableApp(struct soap* soap, char* appName, bool saveWorkload, struct kelo__lumDisableAppResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumDisableApp()" << " Entered: appName = " << (appName ? appName : "null"));
    Ref<IAdminCommand> command(new LumAdminDisableAppCommand(soap, appName ? appName : "", saveWorkload));
    return LumAdminExec::instance()->executeCommand(command, soap);
}
