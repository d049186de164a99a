#include "CLI_R/kelolog/CliKeloLog.h"

#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliSoapProxy.h"
#include "CLI_R/common/CliUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cctype>
#include <iostream>
#include <strings.h>

namespace {

const char UNIT[] = "CliKeloLog.cpp";
const int32_t USAGE_ID = 50901;
const int32_t BAD_LEVEL = 50902;
const int32_t APPLICATION_MISSING = 50903;
const int32_t NO_OPERAND = 50904;
const int32_t TOO_MANY_OPERANDS = 50905;
const int32_t DIRECTOR_WITH_APPLICATION = 50906;
const int32_t SENT = 50907;
// The application name sent for the director's own loggers.
const char NO_APPLICATION[] = "---";

struct Level {
    const char* name;
    int32_t level;
};
const Level LEVELS[] = {{"LOG_FATAL", 0}, {"LOG_ERROR", 1}, {"LOG_WARN", 2},
                        {"LOG_INFO", 3},  {"LOG_DEBUG", 5}, {"LOG_ALL", 7}};

VOR_LOGGER(implLogger, "CLI.kelolog.CliKeloLogImpl")

std::string trimmed(const std::string& text) {
    const std::string::size_type first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

CliKeloLogImpl::CliKeloLogImpl() {
    usage_.valueLetters = "uxl";
    usage_.flagLetters = "hV";
    usage_.usageId = USAGE_ID;
    usage_.usageText =
        "Usage: kelolog [-h|-V] \n"
        "   kelolog lum_all | lum_logger  -l log_level  [-u user_name] [-x password] \n"
        "   kelolog tep_all | tep_logger  application_name -l log_level  [-u user_name] [-x password] \n"
        "   kelolog ork_all | ork_logger  application_name -l log_level  [-u user_name] [-x password] \n"
        "   kelolog workload  application_name -l log_level  [-u user_name] [-x password] \n"
        "   where 'log_level' is: \n"
        "        LOG_INFO :  Information\n"
        "        LOG_WARN :  Warnings\n"
        "        LOG_ERROR : Errors\n"
        "        LOG_FATAL : Fatal Exceptions\n"
        "        LOG_DEBUG : Debug Information\n"
        "        LOG_ALL :   All Information As Above\n";
}

void CliKeloLogImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(implLogger(), "CliKeloLogImpl::getUserInput Entered.");
    const std::vector<std::string>& operands = cmdLine.getOperands();
    operandCount_ = operands.size();
    if (operands.empty()) cli::raiseUsage(NO_OPERAND, UNIT, __LINE__, {}, usage_);
    if (operands.size() > 2) cli::raiseUsage(TOO_MANY_OPERANDS, UNIT, __LINE__, {}, usage_);
    loggerName_ = trimmed(operands[0]);
    for (char& c : loggerName_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    appName_ = operands.size() == 2 ? trimmed(operands[1]) : NO_APPLICATION;
    checkUsage(cmdLine);
}

void CliKeloLogImpl::checkUsage(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(implLogger(), "CliKeloLogImpl::checkUsage Entered.");
    const bool director = loggerName_.compare(0, 3, "lum") == 0;
    if (director && operandCount_ != 1) cli::raiseUsage(DIRECTOR_WITH_APPLICATION, UNIT, __LINE__, {}, usage_);
    if (!director && operandCount_ != 2) cli::raiseUsage(APPLICATION_MISSING, UNIT, __LINE__, {}, usage_);
    levelText_.clear();
    cmdLine.getOptionValue('l', levelText_);
    const Level* found = nullptr;
    for (const Level& level : LEVELS)
        if (!levelText_.empty() && strcasecmp(levelText_.c_str(), level.name) == 0) found = &level;
    if (!found) cli::raiseUsage(BAD_LEVEL, UNIT, __LINE__, {levelText_.c_str()}, usage_);
    logLevel_ = found->level;
    CliUtil::checkAppName(appName_, usage_);
}

int CliKeloLogImpl::executeSubCmd(CliSoapProxy& proxy) {
    LOG4CXX_DEBUG(implLogger(), "CliKeloLogImpl::executeSubCmd Entered.");
    kelo__lumAuthenticateResponse authenticated{};
    int result = soap_call_kelo__lumAuthenticate(proxy.soap(), proxy.getEndpoint().c_str(), "", &authenticated);
    if (result != SOAP_OK) {
        proxy.processAnswerCredential();
        return result;
    }
    kelo__lumSetLogLevelResponse response{};
    result = soap_call_kelo__lumSetLogLevel(proxy.soap(), proxy.getEndpoint().c_str(), "",
                                            const_cast<char*>(appName_.c_str()),
                                            const_cast<char*>(loggerName_.c_str()), logLevel_, &response);
    if (result != SOAP_OK) {
        proxy.processAnswerCredential();
        return result;
    }
    std::cout << CliUtil::getMessage(SENT, "Kelo Log command is successfully send to Session Director.") << std::endl;
    return 0;
}

CliKeloLog::CliKeloLog(int argc, char** argv) : CliBase(argc, argv, "keloLog"), impl_(new CliKeloLogImpl()) {
    usageSpec_ = impl_->getUsageSpec();
}

void CliKeloLog::getUserInput() {
    LOG4CXX_DEBUG(log4cxx::Logger::getLogger("CLI.kelolog.CliKeloLog"), "CliKeloLog::getUserInput Entered.");
    takeUserInput(*impl_);
}

void CliKeloLog::execute() { runCommand(*impl_); }
