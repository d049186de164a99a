#include "LumDirectorEnd.h"

#include "LumAdminManager.h"

#include <log4cxx/logger.h>

#include <cstdio>
#include <unistd.h>

namespace lumadmin {

void endDirector(int status) {
    LOG4CXX_INFO(log4cxx::Logger::getLogger("lum.adminManager.LumAdminCloseCommand"),
                 "The director ends with status " << status << ".");
    // No new administration request is taken in while the process ends.
    LumAdminManager::instance()->shutDown();
    // Nothing that the messaging and worker threads still use is torn down
    // under them (the listeners, the session managers' driver, the loggers'
    // appenders, whose teardown the address sanitizer reports as a memory
    // error): the exit closes the sockets, and the loggers write each line
    // through at once.
    std::fflush(nullptr);
    ::_exit(status);
}

}  // namespace lumadmin
