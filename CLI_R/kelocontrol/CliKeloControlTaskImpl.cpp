#include "CLI_R/kelocontrol/CliKeloControlImpl.h"

#include "CLI_R/common/CliCmdLine.h"
#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliSoapProxy.h"
#include "CLI_R/common/CliUtil.h"

#include <log4cxx/logger.h>

#include <iostream>

namespace {

const char CLI_KELO_CONTROL_TASK_IMPL_UNIT[] = "CliKeloControlTaskImpl.cpp";
const int32_t CLI_KELO_CONTROL_TASK_IMPL_BAD_OBJECT = 50090;
const int32_t CLI_KELO_CONTROL_TASK_IMPL_EMPTY_OBJECT = 50104;
const int32_t CLI_KELO_CONTROL_TASK_IMPL_COMMENT_TOO_LONG = 50118;
const size_t CLI_KELO_CONTROL_TASK_IMPL_MAX_COMMENT = 256;
const int32_t TERMINATE_FAILED = 25321;
const uint32_t CLI_KELO_CONTROL_TASK_IMPL_MAX_ID = 4294967295u;

log4cxx::LoggerPtr cliKeloControlTaskImplLogger(const char* className) {
    return log4cxx::Logger::getLogger(std::string("CLI.kelocontrol.") + className);
}

}  // namespace

CliKeloControlTaskImpl::CliKeloControlTaskImpl() {
    usage_.flagLetters = "hV";
    usage_.valueLetters = "uxm";
    usage_.usageId = 51008;
    usage_.usageText =
        "Usage: kelocontrol task kill applicaton_name:session_ID:task_ID[,task_ID,...] [-m comment] [-u user_name] "
        "[-x password]\n       kelocontrol task [-h|-V]";
}

void CliKeloControlTaskImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(cliKeloControlTaskImplLogger("CliKeloControlTaskImpl"), "CliKeloControlTaskImpl::getUserInput Entered.");
    readCommonInput(cmdLine);
    cmdLine.getOptionValue('m', comment_);
}

void CliKeloControlTaskImpl::prepareInput() {
    std::vector<std::string> parts;
    CliUtil::tokenize(objectText_, parts, ":");
    if (parts.empty()) cli::raiseUsage(CLI_KELO_CONTROL_TASK_IMPL_EMPTY_OBJECT, CLI_KELO_CONTROL_TASK_IMPL_UNIT, __LINE__, {}, usage_);
    if (parts.size() != 3) cli::raiseUsage(CLI_KELO_CONTROL_TASK_IMPL_BAD_OBJECT, CLI_KELO_CONTROL_TASK_IMPL_UNIT, __LINE__, {objectText_.c_str()}, usage_);
    appName_ = parts[0];
    sessionId_ = CliUtil::getSessionId(parts[1], CLI_KELO_CONTROL_TASK_IMPL_MAX_ID, 1, usage_);
    std::vector<std::string> pieces;
    CliUtil::tokenize(parts[2], pieces, ",");
    // "app:1:" leaves one empty piece, which the id check refuses.
    if (pieces.empty()) pieces.push_back(std::string());
    taskIds_.clear();
    for (const std::string& piece : pieces) taskIds_.push_back(CliUtil::getTaskId(piece, CLI_KELO_CONTROL_TASK_IMPL_MAX_ID, 1, usage_));
}

void CliKeloControlTaskImpl::checkUsage(CliCmdLine&) {
    checkCommon("CliKeloControlTaskImpl");
    prepareInput();
    CliUtil::checkAppName(appName_, usage_);
    if (comment_.size() > CLI_KELO_CONTROL_TASK_IMPL_MAX_COMMENT) cli::raiseUsage(CLI_KELO_CONTROL_TASK_IMPL_COMMENT_TOO_LONG, CLI_KELO_CONTROL_TASK_IMPL_UNIT, __LINE__, {"256"}, usage_);
}

void CliKeloControlTaskKillImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(cliKeloControlTaskImplLogger("CliKeloControlTaskKillImpl"), "CliKeloControlTaskKillImpl::getUserInput Entered.");
    CliKeloControlTaskImpl::getUserInput(cmdLine);
    checkUsage(cmdLine);
}

int CliKeloControlTaskKillImpl::executeSubCmd(CliSoapProxy& proxy) {
    LOG4CXX_DEBUG(cliKeloControlTaskImplLogger("CliKeloControlTaskKillImpl"), "CliKeloControlTaskKillImpl::executeSubCmd Entered.");
    std::vector<kelo__TaskIDs> ids(taskIds_.size());
    for (size_t i = 0; i < taskIds_.size(); ++i) ids[i].taskId = taskIds_[i];
    kelo__TaskIDVector list{};
    list.__ptr = ids.data();
    list.__size = static_cast<int>(ids.size());
    kelo__lumTerminateTaskResponse response{};
    const int result = soap_call_kelo__lumTerminateTask(proxy.soap(), proxy.getEndpoint().c_str(), "",
                                                        const_cast<char*>(appName_.c_str()), sessionId_, &list,
                                                        const_cast<char*>(comment_.c_str()), const_cast<char*>(""),
                                                        &response);
    if (CliSoapProxy::isConnectFailure(result)) return result;
    if (result != SOAP_OK) {
        proxy.printFault();
        const std::string fault = proxy.getFaultText();
        proxy.processAnswerCredential();
        // The fault is shown, and a failed kill must not end with status 0.
        cli::raise(cli::DIRECTOR_FAULT, CLI_KELO_CONTROL_TASK_IMPL_UNIT, __LINE__, {fault.c_str()});
    }
    // The director answers one text per task; a task it did not terminate
    // (an unknown one, for one) has its failure text, which begins as the
    // catalogue's text for the failure does up to the task's name.
    const std::string failureText =
        CliUtil::formatMessage(TERMINATE_FAILED, {"\x01"}, "Failed to terminate the tasks \x01.");
    const std::string failurePrefix = failureText.substr(0, failureText.find('\x01'));
    std::string lastFailure;
    const kelo__TaskTerminateResultVector* results = response.taskTerminateResultVector;
    if (results)
        for (int i = 0; i < results->__size; ++i) {
            const std::string text = results->__ptr[i].taskTerminateResult ? results->__ptr[i].taskTerminateResult : "";
            std::cout << text << std::endl;
            if (!failurePrefix.empty() && text.compare(0, failurePrefix.size(), failurePrefix) == 0) lastFailure = text;
        }
    // Every task is tried and every answer shown, but a kill that failed for
    // one must not end with status 0.
    if (!lastFailure.empty()) cli::raise(cli::DIRECTOR_FAULT, CLI_KELO_CONTROL_TASK_IMPL_UNIT, __LINE__, {lastFailure.c_str()});
    return 0;
}
