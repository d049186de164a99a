#include "CLI_R/common/CliProcess.h"

#include <log4cxx/logmanager.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

void cli::stopLogging() { log4cxx::LogManager::shutdown(); }

void cli::endProcess(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    stopLogging();
    std::exit(status);
}
