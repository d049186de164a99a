#include "CLI_R/kelounreg/CliKeloUnreg.h"

#include "CLI_R/common/CliCmdLine.h"
#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliSoapProxy.h"
#include "CLI_R/common/CliUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cctype>
#include <iostream>

namespace {

const char UNIT[] = "CliKeloUnreg.cpp";
const int32_t NO_OPERAND = 50121;
const char QUESTION[] = "Are you sure to unregister application (Y/N)?";

VOR_LOGGER(implLogger, "CLI.kelounreg.CliKeloUnregImpl")

}  // namespace

CliKeloUnregImpl::CliKeloUnregImpl() {
    usage_.flagLetters = "hVfs";
    usage_.valueLetters = "ux";
    usage_.usageId = 50833;
    usage_.usageText = "Usage: kelounreg [-h|-V]\n       kelounreg application_name [-f] [-s] [-u user_name] [-x password]\n";
}

void CliKeloUnregImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(implLogger(), "CliKeloUnregImpl::getUserInput Entered.");
    force_ = cmdLine.hasFlag('f');
    saveHistory_ = cmdLine.hasFlag('s');
    const std::vector<std::string>& operands = cmdLine.getOperands();
    if (operands.empty()) cli::raiseUsage(NO_OPERAND, UNIT, __LINE__, {}, usage_);
    if (operands.size() > 1) cli::raiseUsage(cli::SURPLUS_OPERAND, UNIT, __LINE__, {}, usage_);
    appName_ = operands[0];
    checkUsage(cmdLine);
}

void CliKeloUnregImpl::checkUsage(CliCmdLine&) {
    LOG4CXX_DEBUG(implLogger(), "CliKeloUnregImpl::checkUsage Entered.");
    CliUtil::checkAppName(appName_, usage_);
}

int CliKeloUnregImpl::executeSubCmd(CliSoapProxy& proxy) {
    LOG4CXX_DEBUG(implLogger(), "CliKeloUnregImpl::executeSubCmd Entered.");
    kelo__lumViewAppResponse view{};
    const int viewed = soap_call_kelo__lumViewApp(proxy.soap(), proxy.getEndpoint().c_str(), "",
                                                  const_cast<char*>(appName_.c_str()), const_cast<char*>(""),
                                                  const_cast<char*>(""), false, &view);
    if (viewed != SOAP_OK) proxy.processAnswerCredential();
    if (viewed != SOAP_OK || !view.appAttrVector || view.appAttrVector->__size <= 0) return viewed;
    if (!force_) {
        const std::string question = CliUtil::formatMessage(saveHistory_ ? 50816 : 50815, {appName_.c_str()}, QUESTION);
        if (std::toupper(static_cast<unsigned char>(CliUtil::confirm(question))) == 'N') return 0;
    }
    kelo__lumUnregisterAppResponse response{};
    const int result = soap_call_kelo__lumUnregisterApp(proxy.soap(), proxy.getEndpoint().c_str(), "",
                                                        const_cast<char*>(appName_.c_str()), saveHistory_, &response);
    if (result != SOAP_OK) {
        proxy.processAnswerCredential();
        return result;
    }
    std::cout << CliUtil::formatMessage(50803, {appName_.c_str()}, "The application profile unregistered.") << std::endl;
    return 0;
}

CliKeloUnreg::CliKeloUnreg(int argc, char** argv) : CliBase(argc, argv, "kelounreg"), impl_(new CliKeloUnregImpl()) {
    usageSpec_ = impl_->getUsageSpec();
}

void CliKeloUnreg::getUserInput() {
    LOG4CXX_DEBUG(log4cxx::Logger::getLogger("CLI.kelounreg.CliKeloUnreg"), "CliKeloUnreg::getUserInput Entered.");
    takeUserInput(*impl_);
}

void CliKeloUnreg::execute() { runCommand(*impl_); }
