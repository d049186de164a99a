// The service function of kelo:lumUnregisterApp.
#include "AdminSoap.h"
#include "LumAdminExec.h"
#include "LumAdminUnregAppCommand.h"

#include <log4cxx/logger.h>

int kelo__lumUnregisterApp(struct soap* soap, char* appName, bool saveHist, struct kelo__lumUnregisterAppResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumUnRegisterApp()" << " Entered: appName = " << (appName ? appName : "null"));
    Ref<IAdminCommand> command(new LumAdminUnregAppCommand(soap, appName ? appName : "", saveHist));
    return LumAdminExec::instance()->executeCommand(command, soap);
}
