#include "CLI_R/common/CliMgr.h"

#include "CLI_R/common/CliCommand.h"
#include "CLI_R/common/CliErrors.h"

#include <log4cxx/logger.h>

CliMgr::CliMgr(CliCommand* command, const std::string& endpoint) : proxy_(endpoint), command_(command) {}

void CliMgr::run() {
    LOG4CXX_DEBUG(log4cxx::Logger::getLogger("CLI.Common.CliMgr"), "CliMgr::run Entered.");
    const int result = command_->executeSubCmd(proxy_);
    if (CliSoapProxy::isConnectFailure(result)) proxy_.raiseConnectError();
    if (result == SOAP_OK || proxy_.soap()->error == SOAP_OK) return;
    cli::raise(cli::DIRECTOR_FAULT, "CliSoapProxy.cpp", __LINE__, {proxy_.getFaultText().c_str()});
}
