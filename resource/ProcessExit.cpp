#include "resource/ProcessExit.h"

#include <log4cxx/logmanager.h>

#include <unistd.h>

namespace resmngr {

void exitProcess() {
    // The error mode of the first platform (no error dialogs) has no
    // counterpart here.
    log4cxx::LogManager::shutdown();
    ::_exit(1);
}

}  // namespace resmngr
