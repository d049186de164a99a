// The service function of kelo:lumShutDown.
#include "AdminSoap.h"
#include "LumAdminCloseCommand.h"
#include "LumAdminExec.h"

#include <log4cxx/logger.h>

int kelo__lumShutDown(struct soap* soap, bool force, char* consumer, char* filter,
                      struct kelo__lumShutDownResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(),
                  "kelo__lumShutDown()" << " Entered: consumerName = " << (consumer ? consumer : "null"));
    Ref<IAdminCommand> command(
        new LumAdminCloseCommand(soap, consumer ? consumer : "", filter ? filter : "", force));
    return LumAdminExec::instance()->executeCommand(command, soap);
}
