#include "CLI_R/kelologoff/CliKeloLogoff.h"

#include "CLI_R/common/CliCmdLine.h"
#include "CLI_R/common/CliLoginManager.h"
#include "CLI_R/common/CliUtil.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <iostream>

namespace {

const int32_t LOGGED_OFF = 50900;
// Placeholders that keep the security library from prompting or starting
// from the saved credential; no token is ever made with them.
const char PLACEHOLDER_USER[] = "logoff";
const char PLACEHOLDER_PASSWORD[] = "logoff";

VOR_LOGGER(implLogger, "CLI.kelologoff.CliKeloLogoffImpl")

}  // namespace

CliKeloLogoffImpl::CliKeloLogoffImpl() {
    usage_.flagLetters = "hVf";
    usage_.valueLetters = "tux";
    usage_.usageId = 50868;
    usage_.usageText = "Usage: kelologoff [-h|-V]\n";
}

void CliKeloLogoffImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(implLogger(), "CLIKeloLogoffImpl::getUserInput Entered.");
    CliLoginManager::instance()->setUserName(PLACEHOLDER_USER);
    CliLoginManager::instance()->setPassword(PLACEHOLDER_PASSWORD);
    checkUsage(cmdLine);
}

int CliKeloLogoffImpl::executeSubCmd(CliSoapProxy&) {
    logoff();
    return 0;
}

void CliKeloLogoffImpl::logoff() {
    LOG4CXX_DEBUG(implLogger(), "CLIKeloLogoffImpl::logoff Entered.");
    // Success only when no saved credential is left: one that stays would
    // keep logging later runs on.
    if (CliLoginManager::instance()->removeCredential() < 0) vor::rethrowError(vor::takeLastError());
    std::cout << CliUtil::getMessage(LOGGED_OFF, "Logoff successful.") << std::endl;
}

CliKeloLogoff::CliKeloLogoff(int argc, char** argv)
    : CliBase(argc, argv, "kelologoff"), impl_(new CliKeloLogoffImpl()) {
    usageSpec_ = impl_->getUsageSpec();
}

int CliKeloLogoff::run(bool useSavedCredential) {
    parse();
    if (CliLoginManager::instance()->initialize(useSavedCredential) < 0) vor::rethrowError(vor::takeLastError());
    execute();
    return cleanup();
}

void CliKeloLogoff::getUserInput() {
    LOG4CXX_DEBUG(log4cxx::Logger::getLogger("CLI.kelologoff.CliKeloLogoff"), "CLIKeloLogoff::getUserInput Entered.");
    takeUserInput(*impl_);
}

void CliKeloLogoff::execute() { impl_->logoff(); }
