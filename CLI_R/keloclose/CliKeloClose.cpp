#include "CLI_R/keloclose/CliKeloClose.h"

#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliSoapProxy.h"
#include "CLI_R/common/CliUtil.h"

#include <log4cxx/logger.h>

#include <iostream>

namespace {
const int32_t USAGE_ID = 50824;
const int32_t MSG_CLOSED = 50823;
}  // namespace

CliKeloCloseImpl::CliKeloCloseImpl() {
    usage_.flagLetters = "hVf";
    usage_.valueLetters = "ux";
    usage_.usageText = "Usage: keloclose [-h|-V]\n";
    usage_.usageId = USAGE_ID;
}

void CliKeloCloseImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(log4cxx::Logger::getLogger("CLI.keloclose.CliKeloCloseImpl"),
                  "CLIKeloCloseImpl::getUserInput Entered.");
    force_ = cmdLine.hasFlag('f');
    if (!cmdLine.getOperands().empty())
        cli::raiseUsage(cli::SURPLUS_OPERAND, "CliKeloCloseImpl.cpp", __LINE__, {}, usage_);
    checkUsage(cmdLine);
}

void CliKeloCloseImpl::checkUsage(CliCmdLine&) {
    LOG4CXX_DEBUG(log4cxx::Logger::getLogger("CLI.keloclose.CliKeloCloseImpl"),
                  "CliKeloCloseImpl::checkUsage Entered.");
}

int CliKeloCloseImpl::executeSubCmd(CliSoapProxy& proxy) {
    kelo__lumShutDownResponse response{};
    const int result = soap_call_kelo__lumShutDown(proxy.soap(), proxy.getEndpoint().c_str(), "", force_,
                                                   const_cast<char*>(consumer_.c_str()),
                                                   const_cast<char*>(filter_.c_str()), &response);
    if (result == SOAP_OK)
        std::cout << CliUtil::getMessage(MSG_CLOSED, "KELO closed.") << std::endl;
    else
        proxy.processAnswerCredential();
    return result;
}

CliKeloClose::CliKeloClose(int argc, char** argv) : CliBase(argc, argv, "keloclose"), impl_(new CliKeloCloseImpl()) {
    usageSpec_ = impl_->getUsageSpec();
}

void CliKeloClose::getUserInput() {
    LOG4CXX_DEBUG(log4cxx::Logger::getLogger("CLI.keloclose.CliKeloClose"), "CLIKeloClose::getUserInput Entered.");
    takeUserInput(*impl_);
}

void CliKeloClose::execute() { runCommand(*impl_); }
