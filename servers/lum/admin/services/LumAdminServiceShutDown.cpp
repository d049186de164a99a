// The service function of kelo:lumShutDown.
#include "interfaces/adminsoap/AdminSoap.h"
#include "servers/lum/admin/commands/LumAdminCloseCommand.h"
#include "servers/lum/admin/LumAdminExec.h"

#include <log4cxx/logger.h>

int kelo__lumShutDown(struct soap* soap, bool force, char* consumer, char* filter,
                      struct kelo__lumShutDownResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumShutDown()" << " Entered: consumerName = " << (consumer ? consumer : "null"));
    return LumAdminExec::instance()->runCommand<LumAdminCloseCommand>(soap, consumer ? consumer : "",
                                                                      filter ? filter : "", force);
}
