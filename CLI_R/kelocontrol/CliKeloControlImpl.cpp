#include "CLI_R/kelocontrol/CliKeloControlImpl.h"

#include "CLI_R/common/CliCmdLine.h"
#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliSoapProxy.h"
#include "CLI_R/common/CliUtil.h"

#include <log4cxx/logger.h>

#include <cctype>
#include <iostream>
#include <strings.h>

namespace {

const char CLI_KELO_CONTROL_IMPL_UNIT[] = "CliKeloControlImpl.cpp";
const int32_t TOO_FEW_OPERANDS = 50086;
const int32_t CLI_KELO_CONTROL_IMPL_BAD_OBJECT = 50090;
const int32_t CLI_KELO_CONTROL_IMPL_EMPTY_OBJECT = 50104;
const int32_t EMPTY_APP_NAME = 50055;
const int32_t APP_USAGE_ID = 50830;

log4cxx::LoggerPtr cliKeloControlImplLogger(const char* className) {
    return log4cxx::Logger::getLogger(std::string("CLI.kelocontrol.") + className);
}

bool isAll(const std::string& name) { return strcasecmp(name.c_str(), "all") == 0; }

}  // namespace

void CliKeloControlImpl::readCommonInput(CliCmdLine& cmdLine) {
    const std::vector<std::string>& operands = cmdLine.getOperands();
    if (operands.size() < 3) cli::raiseUsage(TOO_FEW_OPERANDS, CLI_KELO_CONTROL_IMPL_UNIT, __LINE__, {}, usage_);
    if (operands.size() > 3) cli::raiseUsage(cli::SURPLUS_OPERAND, CLI_KELO_CONTROL_IMPL_UNIT, __LINE__, {}, usage_);
    objectText_ = operands[2];
}

void CliKeloControlImpl::checkCommon(const char* className) {
    LOG4CXX_DEBUG(cliKeloControlImplLogger(className), className << "::checkCommon Entered.");
}

CliKeloControlAppImpl::CliKeloControlAppImpl() {
    usage_.flagLetters = "hVfs";
    usage_.valueLetters = "ux";
    usage_.usageId = APP_USAGE_ID;
    usage_.usageText =
        "Usage: kelocontrol app disable application_name|all [-s] [-f] [-u user_name] [-x password]\n"
        "       kelocontrol app enable applicaton_name [-u user_name] [-x password]\n"
        "       kelocontrol app [-h|-V]";
}

void CliKeloControlAppImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(cliKeloControlImplLogger("CliKeloControlAppImpl"), "CliKeloControlAppImpl::getUserInput Entered.");
    readCommonInput(cmdLine);
    CliKeloControlAppImpl::checkUsage(cmdLine);
}

void CliKeloControlAppImpl::prepareInput() {
    std::vector<std::string> parts;
    CliUtil::tokenize(objectText_, parts, ":");
    if (parts.empty()) cli::raiseUsage(CLI_KELO_CONTROL_IMPL_EMPTY_OBJECT, CLI_KELO_CONTROL_IMPL_UNIT, __LINE__, {}, usage_);
    if (parts.size() > 1) cli::raiseUsage(CLI_KELO_CONTROL_IMPL_BAD_OBJECT, CLI_KELO_CONTROL_IMPL_UNIT, __LINE__, {objectText_.c_str()}, usage_);
    appName_ = parts[0];
}

void CliKeloControlAppImpl::checkUsage(CliCmdLine&) {
    checkCommon("CliKeloControlAppImpl");
    prepareInput();
    if (appName_.empty()) cli::raiseUsage(EMPTY_APP_NAME, CLI_KELO_CONTROL_IMPL_UNIT, __LINE__, {}, usage_);
}

void CliKeloControlAppImpl::splitSingleName() {
    std::vector<std::string> parts;
    CliUtil::tokenize(objectText_, parts, ":");
    if (parts.size() != 1) cli::raiseUsage(CLI_KELO_CONTROL_IMPL_BAD_OBJECT, CLI_KELO_CONTROL_IMPL_UNIT, __LINE__, {objectText_.c_str()}, usage_);
    appName_ = parts[0];
}

CliKeloControlAppEnableImpl::CliKeloControlAppEnableImpl() {
    usage_.flagLetters = "hV";
    usage_.usageText =
        "Usage: kelocontrol app enable applicaton_name [-u user_name] [-x password]\n       kelocontrol app [-h|-V]";
}

void CliKeloControlAppEnableImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(cliKeloControlImplLogger("CliKeloControlAppEnableImpl"), "CliKeloControlAppEnableImpl::getUserInput Entered.");
    CliKeloControlAppImpl::getUserInput(cmdLine);
    checkUsage(cmdLine);
}

void CliKeloControlAppEnableImpl::checkUsage(CliCmdLine&) {
    checkCommon("CliKeloControlAppEnableImpl");
    prepareInput();
    CliUtil::checkAppName(appName_, usage_);
}

int CliKeloControlAppEnableImpl::executeSubCmd(CliSoapProxy& proxy) {
    LOG4CXX_DEBUG(cliKeloControlImplLogger("CliKeloControlAppEnableImpl"), "CliKeloControlAppEnableImpl::executeSubCmd Entered.");
    kelo__lumEnableAppResponse response{};
    const int result = soap_call_kelo__lumEnableApp(proxy.soap(), proxy.getEndpoint().c_str(), "",
                                                    const_cast<char*>(appName_.c_str()), &response);
    if (result != SOAP_OK) {
        proxy.processAnswerCredential();
        return result;
    }
    std::cout << CliUtil::formatMessage(50814, {appName_.c_str()}, "Application " + appName_ + " enabled.") << std::endl;
    return 0;
}

CliKeloControlAppDisableImpl::CliKeloControlAppDisableImpl() {
    usage_.usageText =
        "Usage: kelocontrol app disable application_name|all [-s] [-f] [-u user_name] [-x password]\n"
        "       kelocontrol app [-h|-V]";
}

void CliKeloControlAppDisableImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(cliKeloControlImplLogger("CliKeloControlAppDisableImpl"), "CliKeloControlAppDisableImpl::getUserInput Entered.");
    CliKeloControlAppImpl::getUserInput(cmdLine);
    force_ = cmdLine.hasFlag('f');
    saveWorkload_ = cmdLine.hasFlag('s');
    checkUsage(cmdLine);
}

void CliKeloControlAppDisableImpl::checkUsage(CliCmdLine& cmdLine) {
    CliKeloControlAppImpl::checkUsage(cmdLine);
    prepareInput();
}

int CliKeloControlAppDisableImpl::executeSubCmd(CliSoapProxy& proxy) {
    LOG4CXX_DEBUG(cliKeloControlImplLogger("CliKeloControlAppDisableImpl"), "CliKeloControlAppDisableImpl::executeSubCmd Entered.");
    const bool all = isAll(appName_);
    const std::string requestName = all ? std::string() : appName_;
    kelo__lumViewAppResponse view{};
    const int viewed = soap_call_kelo__lumViewApp(proxy.soap(), proxy.getEndpoint().c_str(), "",
                                                  const_cast<char*>(requestName.c_str()), const_cast<char*>(""),
                                                  const_cast<char*>(""), false, &view);
    if (viewed != SOAP_OK) proxy.processAnswerCredential();
    if (viewed != SOAP_OK || !view.appAttrVector || view.appAttrVector->__size <= 0) return viewed;
    if (!force_) {
        std::string question;
        if (all)
            question = CliUtil::getMessage(saveWorkload_ ? 50818 : 50820, "Are you sure(Y/N)?");
        else
            question = CliUtil::formatMessage(saveWorkload_ ? 50817 : 50819, {requestName.c_str()}, "Are you sure(Y/N)?");
        if (std::toupper(static_cast<unsigned char>(CliUtil::confirm(question))) == 'N') return 0;
        force_ = true;
    }
    kelo__lumDisableAppResponse response{};
    const int result = soap_call_kelo__lumDisableApp(proxy.soap(), proxy.getEndpoint().c_str(), "",
                                                     const_cast<char*>(requestName.c_str()), saveWorkload_, &response);
    if (result != SOAP_OK) {
        proxy.processAnswerCredential();
        return result;
    }
    if (all)
        std::cout << CliUtil::getMessage(50813, "All enabled application disabled.") << std::endl;
    else
        std::cout << CliUtil::formatMessage(50812, {appName_.c_str()}, "Application " + appName_ + " disabled.")
                  << std::endl;
    return 0;
}
