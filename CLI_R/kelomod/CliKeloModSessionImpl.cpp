#include "CLI_R/kelomod/CliKeloMod.h"

#include "CLI_R/common/CliCmdLine.h"
#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliImplRegistry.h"
#include "CLI_R/common/CliSoapProxy.h"
#include "CLI_R/common/CliUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <iostream>

namespace {

const char CLI_KELO_MOD_SESSION_IMPL_UNIT[] = "CliKeloModSessionImpl.cpp";
const int32_t NO_PRIORITY = 50097;
const int32_t BAD_PRIORITY = 50098;
const int32_t BAD_TARGET = 50101;
const int32_t EMPTY_TARGET = 50102;
const int32_t BAD_REMOVED_ATTRIBUTE = 50123;
const int32_t REMOVE_WITHOUT_TAG = 50124;
const int32_t FUTURE_WITHOUT_TAG = 50128;
const int32_t REMOVE_WITH_FUTURE = 50129;
const uint32_t MAX_PRIORITY = 10000;
const uint32_t MAX_ID = 4294967295u;

CliImplRegistration registration("session", [] { return new CliKeloModSessionImpl(); });

VOR_LOGGER(cliKeloModSessionImplLogger, "CLI.kelomod.CliKeloModSessionImpl")

std::string tagFilter(const std::string& tag) { return "sessionTag=\"" + tag + "\""; }

}  // namespace

void CliKeloModImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(log4cxx::Logger::getLogger("CLI.kelomod.CliKeloModImpl"), "CliKeloModImpl::getUserInput Entered.");
    const std::vector<std::string>& operands = cmdLine.getOperands();
    if (operands.size() > 2) cli::raiseUsage(cli::SURPLUS_OPERAND, CLI_KELO_MOD_SESSION_IMPL_UNIT, __LINE__, {}, usage_);
    if (operands.size() == 2) target_ = operands[1];
    cmdLine.getOptionValue('s', state_);
    cmdLine.getOptionValue('U', submitUser_);
}

void CliKeloModImpl::checkUsage(CliCmdLine&) {
    LOG4CXX_DEBUG(log4cxx::Logger::getLogger("CLI.kelomod.CliKeloModImpl"), "CliKeloModImpl::checkUsage Entered.");
}

CliKeloModSessionImpl::CliKeloModSessionImpl() {
    usage_.flagLetters = "hVf";
    usage_.valueLetters = "uxptrsU";
    usage_.usageId = 50835;
    usage_.usageText =
        "Usage: kelomod session application_name -p priority [-s open|closed|suspended|aborted] [-U submit_user] [-u "
        "user_name] [-x password]\n"
        "       kelomod session application_name -p priority -t session_tag [-f] [-U submit_user] [-u user_name] [-x "
        "password]\n"
        "       kelomod session application_name:session_ID -p priority [-u user_name] [-x password]\n"
        "       kelomod session application_name -r \"priority\" -t session_tag [-u user_name] [-x password]\n"
        "       kelomod session [-h|-V]";
}

void CliKeloModSessionImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(cliKeloModSessionImplLogger(), "CliKeloModSessionImpl::getUserInput Entered.");
    CliKeloModImpl::getUserInput(cmdLine);
    std::string priority;
    std::string removed;
    const bool tagGiven = cmdLine.getOptionValue('t', sessionTag_);
    if (cmdLine.getOptionValue('p', priority)) {
        if (!CliUtil::isNumberInRange(priority, MAX_PRIORITY, 1))
            cli::raiseUsage(BAD_PRIORITY, CLI_KELO_MOD_SESSION_IMPL_UNIT, __LINE__, {priority.c_str(), "1", "10000"}, usage_);
        priority_ = static_cast<uint32_t>(std::stoul(priority));
        if (tagGiven) {
            filter_ = tagFilter(sessionTag_);
            CliUtil::checkConfigValue("sessionTag", sessionTag_.c_str());
            applyToFuture_ = cmdLine.hasFlag('f');
        } else if (cmdLine.hasFlag('f')) {
            cli::raiseUsage(FUTURE_WITHOUT_TAG, CLI_KELO_MOD_SESSION_IMPL_UNIT, __LINE__, {}, usage_);
        }
    } else if (cmdLine.getOptionValue('r', removed)) {
        if (removed != "priority") cli::raiseUsage(BAD_REMOVED_ATTRIBUTE, CLI_KELO_MOD_SESSION_IMPL_UNIT, __LINE__, {removed.c_str()}, usage_);
        if (!tagGiven) cli::raiseUsage(REMOVE_WITHOUT_TAG, CLI_KELO_MOD_SESSION_IMPL_UNIT, __LINE__, {}, usage_);
        filter_ = tagFilter(sessionTag_);
        if (cmdLine.hasFlag('f')) cli::raiseUsage(REMOVE_WITH_FUTURE, CLI_KELO_MOD_SESSION_IMPL_UNIT, __LINE__, {}, usage_);
        removedAttribute_ = removed;
        remove_ = true;
    }
    checkUsage(cmdLine);
}

void CliKeloModSessionImpl::prepareInput() {
    std::vector<std::string> tokens;
    CliUtil::tokenize(target_, tokens, ":");
    if (tokens.empty()) cli::raiseUsage(EMPTY_TARGET, CLI_KELO_MOD_SESSION_IMPL_UNIT, __LINE__, {}, usage_);
    if (tokens.size() > 2) cli::raiseUsage(BAD_TARGET, CLI_KELO_MOD_SESSION_IMPL_UNIT, __LINE__, {target_.c_str()}, usage_);
    appName_ = tokens[0];
    if (tokens.size() == 2) sessionId_ = CliUtil::getSessionId(tokens[1], MAX_ID, 1, usage_);
}

void CliKeloModSessionImpl::checkUsage(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(cliKeloModSessionImplLogger(), "CliKeloModSessionImpl::checkUsage Entered.");
    CliKeloModImpl::checkUsage(cmdLine);
    prepareInput();
    if (remove_) {
        modification_ = "removeSessionTagAttributes=" + removedAttribute_;
    } else {
        if (priority_ == 0) cli::raiseUsage(NO_PRIORITY, CLI_KELO_MOD_SESSION_IMPL_UNIT, __LINE__, {}, usage_);
        modification_ = "priority=" + CliUtil::toText(priority_);
        if (!sessionTag_.empty())
            modification_ += std::string(" AND inheritSessionTagAttributes=") + (applyToFuture_ ? "true" : "false");
    }
    CliUtil::checkAppName(appName_, usage_);
}

int CliKeloModSessionImpl::executeSubCmd(CliSoapProxy& proxy) {
    LOG4CXX_DEBUG(cliKeloModSessionImplLogger(), "CliKeloModSessionImpl::executeSubCmd Entered.");
    kelo__lumModSessionResponse response{};
    const int result = soap_call_kelo__lumModSession(proxy.soap(), proxy.getEndpoint().c_str(), "",
                                                     const_cast<char*>(appName_.c_str()), sessionId_,
                                                     const_cast<char*>(filter_.c_str()),
                                                     const_cast<char*>(modification_.c_str()), &response);
    if (result != SOAP_OK) {
        proxy.processAnswerCredential();
        return result;
    }
    std::string line;
    if (sessionId_ != 0)
        line = CliUtil::formatMessage(50810, {appName_.c_str(), CliUtil::toText(sessionId_).c_str()},
                                      "The session modified.");
    else if (sessionTag_.empty())
        line = CliUtil::formatMessage(50811, {appName_.c_str()}, "All sessions in the application modified.");
    else if (applyToFuture_)
        line = CliUtil::formatMessage(50927, {sessionTag_.c_str(), appName_.c_str()},
                                      "Modified all sessions that match the session tag in the given application, and "
                                      "apply the modification to future sessions.");
    else if (remove_)
        line = CliUtil::formatMessage(50939, {removedAttribute_.c_str(), sessionTag_.c_str(), appName_.c_str()},
                                      "Removed dynamic configuration change for the given session tag.");
    else
        line = CliUtil::formatMessage(50926, {sessionTag_.c_str(), appName_.c_str()},
                                      "Modified all sessions that match the session tag in the given application.");
    std::cout << line << std::endl;
    return 0;
}
