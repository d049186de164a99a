#include "LumDirectorEnd.h"

#include "LumAdminManager.h"
#include "LumOrkManager.h"

#include <log4cxx/logger.h>
#include <log4cxx/logmanager.h>

#include <cstdio>
#include <unistd.h>

namespace lumadmin {

void endDirector(int status) {
    LOG4CXX_INFO(log4cxx::Logger::getLogger("lum.adminManager.LumAdminCloseCommand"),
                 "The director ends with status " << status << ".");
    // No new request or registration is taken in while the process ends.
    LumAdminManager::instance()->shutDown();
    OrkManager::instance()->closeListeners();
    log4cxx::LogManager::shutdown();
    std::fflush(nullptr);
    ::_exit(status);
}

}  // namespace lumadmin
