// The service function of kelo:lumViewApp.
#include "AdminSoap.h"
#include "LumAdminExec.h"
#include "LumAdminViewAppCommand.h"

#include <log4cxx/logger.h>

int kelo__lumViewApp(struct soap* soap, char* appName, char* consumerId, char* filter, bool detail,
                     struct kelo__lumViewAppResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumViewApp()" << " Entered: appName = " << (appName ? appName : "null"));
    Ref<IAdminCommand> command(new LumAdminViewAppCommand(soap, appName ? appName : "", consumerId ? consumerId : "",
                                                          filter ? filter : "", detail));
    return LumAdminExec::instance()->executeCommand(command, soap);
}
