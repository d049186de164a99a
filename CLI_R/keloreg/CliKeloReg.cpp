#include "CLI_R/keloreg/CliKeloReg.h"

#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliSoapProxy.h"
#include "CLI_R/common/CliUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <iostream>

namespace {

const char UNIT[] = "CliKeloRegImpl.cpp";
const int32_t USAGE_ID = 50832;
const int32_t MSG_REGISTERED = 50801;
const int32_t MSG_UPDATED = 50802;
const int32_t MSG_CONFIRM_UPGRADE = 50821;
// The director's fault for an application that already exists.
const uint32_t APPLICATION_EXISTS = 25001;

VOR_LOGGER(implLogger, "CLI.keloreg.CliKeloRegImpl")

}  // namespace

CliKeloRegImpl::CliKeloRegImpl() {
    usage_.flagLetters = "hVf";
    usage_.valueLetters = "ux";
    usage_.usageText =
        "Usage: keloreg [-h|-V]\n       keloreg application_profile_file [-f] [-u user_name] [-x password]\n";
    usage_.usageId = USAGE_ID;
}

void CliKeloRegImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(implLogger(), "CliKeloRegImpl::getUserInput Entered.");
    const std::vector<std::string>& operands = cmdLine.getOperands();
    if (operands.empty()) cli::raiseUsage(cli::OPERAND_MISSING, UNIT, __LINE__, {}, usage_);
    if (operands.size() > 1) cli::raiseUsage(cli::SURPLUS_OPERAND, UNIT, __LINE__, {}, usage_);
    profilePath_ = operands.front();
    force_ = cmdLine.hasFlag('f');
    checkUsage(cmdLine);
}

void CliKeloRegImpl::checkUsage(CliCmdLine&) {
    LOG4CXX_DEBUG(implLogger(), "CliKeloRegImpl::checkUsage Entered.");
    CliUtil::checkInputFile(profilePath_, usage_);
    CliUtil::readInputFile(profilePath_, usage_, profile_);
}

int CliKeloRegImpl::executeSubCmd(CliSoapProxy& proxy) {
    LOG4CXX_DEBUG(implLogger(), "CliKeloRegImpl::executeSubCmd Entered.");
    xsd__base64Binary profile{};
    profile.__ptr = profile_.data();
    profile.__size = static_cast<int>(profile_.size());
    kelo__lumRegisterAppResponse response{};
    const int result =
        soap_call_kelo__lumRegisterApp(proxy.soap(), proxy.getEndpoint().c_str(), "", force_, &profile, &response);
    if (result == SOAP_OK) {
        vor::ArgList arguments;
        bool updated = false;
        if (response.appAttrVector && response.appAttrVector->__size > 0) {
            const kelo__AppAttribute& first = response.appAttrVector->__ptr[0];
            arguments = {first.appName ? first.appName : "", first.state ? first.state : ""};
            updated = first.orkPid == -1;
        }
        if (force_ && updated)
            std::cout << CliUtil::formatMessage(MSG_UPDATED, arguments, "The application profile updated.") << std::endl;
        else
            std::cout << CliUtil::formatMessage(MSG_REGISTERED, arguments, "The application profile registered.")
                      << std::endl;
        return 0;
    }
    proxy.processAnswerCredential();
    if (force_ || proxy.getFaultCode() != APPLICATION_EXISTS) return result;
    const std::string question = CliUtil::formatMessage(MSG_CONFIRM_UPGRADE, {proxy.getFaultMessage().c_str()},
                                                        "Are you sure to upgrade application (Y/N)?");
    const char answer = CliUtil::confirm(question);
    if (answer == 'N' || answer == 'n') return 0;
    proxy.reset();
    force_ = true;
    return executeSubCmd(proxy);
}

CliKeloReg::CliKeloReg(int argc, char** argv) : CliBase(argc, argv, "keloreg"), impl_(new CliKeloRegImpl()) {
    usageSpec_ = impl_->getUsageSpec();
}

void CliKeloReg::getUserInput() {
    LOG4CXX_DEBUG(log4cxx::Logger::getLogger("CLI.keloreg.CliKeloReg"), "CliKeloReg::getUserInput Entered.");
    takeUserInput(*impl_);
}

void CliKeloReg::execute() { runCommand(*impl_); }
