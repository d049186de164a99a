#include "SDK/tools/vorexec/CLI/CliVorExec.h"

#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliLoginManager.h"
#include "CLI_R/common/CliUtil.h"
#include "SDK/tools/vorexec/CLI/EnvironmentPairs.h"
#include "SDK/tools/vorexec/CLI/VorExecSettings.h"

#include <log4cxx/appenderskeleton.h>
#include <log4cxx/logger.h>

#include <iostream>

namespace {

const char CLI_VOR_EXEC_IMPL_UNIT[] = "CliVorExecImpl";
const int32_t OPERAND_MISSING = 50086;
const int32_t BAD_ENVIRONMENT = 51010;
const int32_t BAD_TIMEOUT = 51011;
const int32_t SESSION_ID_MISSING = 51012;
const int32_t MSG_EXIT_CODE = 51021;
const int32_t MSG_FAILURE_CODE = 51022;
const int32_t MSG_FAILURE_TEXT = 51023;
const int32_t MSG_DONE = 51024;
const int32_t MSG_TASK_ID = 51020;
const int32_t MSG_FAILURE_TYPE = 51037;
const int32_t MSG_NO_RESULT = 51039;
// The client API's longest timeout: one year in seconds.
const uint32_t MAX_TIMEOUT = 31556926;

// The client API configures logging of its own when it starts and lowers the
// root level, which would let the tool's console appender print the API's
// lines into vorexec's output. The tool's appenders keep the tool's level.
void initializeClientApi() {
    log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
    const log4cxx::LevelPtr toolLevel = root->getLevel();
    const log4cxx::AppenderList toolAppenders = root->getAllAppenders();
    kelo::initialize();
    for (const log4cxx::AppenderPtr& appender : toolAppenders)
        if (auto skeleton = std::dynamic_pointer_cast<log4cxx::AppenderSkeleton>(appender))
            skeleton->setThreshold(toolLevel);
}

}  // namespace

void CliVorExecImpl::traceEntry(const char* method) const { traceEntry(loggerName_, method); }

void CliVorExecImpl::traceEntry(const char* className, const char* method) {
    LOG4CXX_DEBUG(log4cxx::Logger::getLogger(std::string("CLI.vorexec.") + className),
                  className << "::" << method << " Entered.");
}

void CliVorExecImpl::getUserInput(CliCmdLine& cmdLine) {
    traceEntry("CliVorExecImpl", "getUserInput");
    // vorexec logs on through the client API: the framework's log-on step
    // does nothing, -u and -x stay for the connection.
    CliLoginManager::instance()->setNoSecurity(true);
    operands_ = cmdLine.getOperands();
    cmdLine.getOptionValue('s', sessionId_);
    std::string value;
    if (cmdLine.getOptionValue('e', value)) {
        if (!vorexec::isEnvironmentList(value)) cli::raiseUsage(BAD_ENVIRONMENT, CLI_VOR_EXEC_IMPL_UNIT, __LINE__, {}, usage_);
        environment_ = value;
    }
    cmdLine.getOptionValue('p', preCommand_);
    cmdLine.getOptionValue('q', postCommand_);
    value.clear();
    if (cmdLine.getOptionValue('t', value)) {
        if (!CliUtil::isNumberInRange(value, MAX_TIMEOUT, 0))
            cli::raiseUsage(BAD_TIMEOUT, CLI_VOR_EXEC_IMPL_UNIT, __LINE__, {value.c_str(), "0", "31556926"}, usage_);
        timeout_ = static_cast<int32_t>(CliUtil::toNumberInRange(value, MAX_TIMEOUT, 0));
    }
    cmdLine.getOptionValue('a', applicationName_);
    checkUsage(cmdLine);
}

void CliVorExecImpl::checkUsage(CliCmdLine&, size_t minimum, size_t maximum, bool sessionIdRequired) {
    traceEntry("CliVorExecImpl", "checkUsage");
    if (operands_.size() < minimum) cli::raiseUsage(OPERAND_MISSING, CLI_VOR_EXEC_IMPL_UNIT, __LINE__, {}, usage_);
    if (operands_.size() > maximum) cli::raiseUsage(cli::SURPLUS_OPERAND, CLI_VOR_EXEC_IMPL_UNIT, __LINE__, {}, usage_);
    if (sessionIdRequired && sessionId_.empty()) cli::raiseUsage(SESSION_ID_MISSING, CLI_VOR_EXEC_IMPL_UNIT, __LINE__, {}, usage_);
}

kelo::KeloSmartPtr<kelo::Connection> CliVorExecImpl::getConnection() {
    traceEntry("CliVorExecImpl", "getConnection");
    vorexec::Credential credential = defaultCredential_;
    CliLoginManager* login = CliLoginManager::instance();
    const bool logonGiven = !login->getLoginUser().empty() || !login->getLoginPassword().empty();
    // No credential is built into the tool: without -u and -x and without a
    // site default both are asked for on the console.
    const bool noDefault = credential.userName.empty() && credential.password.empty();
    if (logonGiven || noDefault) {
        login->provideUserName(credential.userName);
        login->providePassword(credential.password);
        defaultCredential_ = credential;
    } else if (applicationName_.empty()) {
        return kelo::KeloSmartPtr<kelo::Connection>();
    }
    const std::string application = applicationName_.empty() ? vorexec::DEFAULT_APPLICATION : applicationName_;
    kelo::DefaultSecurityCallback callback(credential.userName.c_str(), credential.password.c_str());
    return kelo::KeloSmartPtr<kelo::Connection>(kelo::connect(application.c_str(), &callback));
}

void CliVorExecImpl::fillSessionContext(vorexec::ExecutionSessionContext& context) {
    for (const vorexec::EnvironmentPair& pair : vorexec::environmentPairs(environment_))
        context.addEnvironment(pair.name, pair.value);
    context.setPreCommand(preCommand_);
    context.setPostCommand(postCommand_);
}

void CliVorExecImpl::fillCommandContext(vorexec::ExecutionCommandContext& context) {
    for (const vorexec::EnvironmentPair& pair : vorexec::environmentPairs(environment_))
        context.addEnvironment(pair.name, pair.value);
    context.setPreCommand(preCommand_);
    context.setPostCommand(postCommand_);
}

int CliVorExecImpl::dispatchRequest() {
    traceEntry("CliVorExecImpl", "dispatchRequest");
    defaultCredential_ = vorexec::readDefaultCredential();
    initializeClientApi();
    int32_t errorCode = 0;
    try {
        executeSubCmd();
        errorCode = status_;
    } catch (const kelo::KeloException& e) {
        std::cerr << e.what() << std::endl;
        errorCode = e.getErrorCode();
        // A failure must never read as success, whatever its code.
        if ((errorCode & 0xffffff) == 0) errorCode = e.getInternalCode();
        if ((errorCode & 0xffffff) == 0) errorCode = 1;
    }
    kelo::uninitialize();
    return errorCode;
}

int CliVorExecImpl::printResults(vorexec::ExecutionEnumItems& results, bool closing) {
    traceEntry("CliVorExecImpl", "printResults");
    if (results.getCount() == 0) {
        CliUtil::printMessage(MSG_NO_RESULT, closing ? "Session will be closed and running task will be terminated"
                                                     : "Session will remain open and task(s) will continue to run");
        return 1;
    }
    int last = 1;
    kelo::KeloSmartPtr<vorexec::ExecutionStatus> status;
    while (results.getNext(status)) {
        if (!status) continue;
        std::cout << "-----------------------------------------------------------" << std::endl;
        CliUtil::printMessage(MSG_TASK_ID, status->getTaskId().c_str());
        last = 1;
        if (status->isSuccessful()) {
            vorexec::ExecutionOutput output;
            status->getOutput(output);
            std::cout << output.getOutput();
            std::cout.flush();
            std::cerr << output.getError();
            std::cerr.flush();
            CliUtil::printNumber(MSG_EXIT_CODE, output.getExitCode());
            std::cout << CliUtil::getMessage(MSG_DONE, "") << std::endl;
            last = output.getExitCode();
        } else {
            kelo::KeloSmartPtr<kelo::KeloException> failure = status->getException();
            if (failure) {
                CliUtil::printMessage(MSG_FAILURE_TYPE, failure->getErrorType());
                CliUtil::printNumber(MSG_FAILURE_CODE, failure->getErrorCode());
                CliUtil::printMessage(MSG_FAILURE_TEXT, failure->what());
            }
        }
        status = nullptr;
    }
    return last;
}
