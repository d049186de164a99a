// The service function of kelo:lumReregisterApp.
#include "AdminSoap.h"
#include "LumAdminExec.h"
#include "LumAdminReregAppCommand.h"

#include <log4cxx/logger.h>

int kelo__lumReregisterApp(struct soap* soap, struct kelo__AppNameVector* appNameList,
                           struct kelo__lumReregisterAppResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(), "kelo__lumReregisterApp()" << " Entered...");
    Ref<IAdminCommand> command(new LumAdminReregAppCommand(soap, appNameList));
    return LumAdminExec::instance()->executeCommand(command, soap);
}
