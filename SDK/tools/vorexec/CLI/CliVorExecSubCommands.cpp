// The five sub-commands of vorexec and their registration by name.
#include "SDK/tools/vorexec/CLI/CliVorExec.h"

#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliImplRegistry.h"
#include "CLI_R/common/CliUtil.h"

#include <iostream>

namespace {

const char CLI_VOR_EXEC_SUB_COMMANDS_UNIT[] = "CliVorExecImpl";
const int32_t MSG_CLOSED = 51014;
const int32_t MSG_SESSION_ID = 51016;
const int32_t MSG_SENT_TASK_ID = 51026;
const int32_t COUNTER_INVALID = 51018;
const int32_t COUNTER_MISSING = 51019;
const uint32_t MAX_COUNTER = 2147483647;

// A catalogue line on standard output; "ERROR" when the catalogue has none.
void printLine(int32_t messageId, const std::string& argument) {
    std::cout << CliUtil::formatMessage(messageId, {argument.c_str()}, "ERROR") << std::endl;
}

CliUsageSpec usage(const char* valueLetters, int32_t usageId, const char* text) {
    CliUsageSpec spec;
    spec.flagLetters = "hV";
    spec.valueLetters = valueLetters;
    spec.usageId = usageId;
    spec.usageText = text;
    return spec;
}

class CliVorExecCreateImpl : public CliVorExecImpl {
public:
    CliVorExecCreateImpl() : CliVorExecImpl("CliVorExecCreateImpl") {
        usage_ = usage("aepqux", 51015,
                       "Usage: vorexec create [-h|-V]\n       vorexec create [-a application_name] [-e "
                       "env1=value1,env2=value2,...] [-p pre-execution_command] [-q post-execution_command] [-u "
                       "user_name] [-x password]\n");
    }
    void checkUsage(CliCmdLine& cmdLine) override { CliVorExecImpl::checkUsage(cmdLine, 1, 1, false); }

protected:
    void executeSubCmd() override {
        traceEntry("executeSubCmd");
        vorexec::ExecutionSessionContext context;
        context.setSessionType("DetachableSession");
        fillSessionContext(context);
        kelo::KeloSmartPtr<kelo::Connection> connection = getConnection();
        kelo::KeloSmartPtr<vorexec::ExecutionSession> session(
            new vorexec::ExecutionSession(context, connection, defaultCredential_));
        printLine(MSG_SESSION_ID, session->getSessionId());
    }
};

class CliVorExecSubmitImpl : public CliVorExecImpl {
public:
    CliVorExecSubmitImpl() : CliVorExecImpl("CliVorExecSubmitImpl") {
        usage_ = usage("saepqtux", 51025,
                       "Usage: vorexec send [-h|-V]\n       vorexec send -s session_id [-a application_name] [-e "
                       "env1=value1,env2=value2,...] [-p pre-execution_command] [-q post-execution_command] [-t "
                       "timeout_in_seconds] [-u user_name] [-x password] command\n");
    }
    void checkUsage(CliCmdLine& cmdLine) override { CliVorExecImpl::checkUsage(cmdLine, 2, 2, true); }

protected:
    void executeSubCmd() override {
        traceEntry("executeSubCmd");
        kelo::KeloSmartPtr<kelo::Connection> connection = getConnection();
        kelo::KeloSmartPtr<vorexec::ExecutionSession> session(
            new vorexec::ExecutionSession(sessionId_, connection, defaultCredential_));
        vorexec::ExecutionCommandContext context;
        fillCommandContext(context);
        std::string taskId;
        session->send(operands_[1], context, &taskId);
        printLine(MSG_SENT_TASK_ID, taskId);
    }
};

class CliVorExecFetchImpl : public CliVorExecImpl {
public:
    CliVorExecFetchImpl() : CliVorExecImpl("CliVorExecFetchImpl") {
        usage_ = usage("santux", 51017,
                       "Usage: vorexec fetch [-h|-V]\n       vorexec fetch -s session_id [-a application_name] [-n "
                       "counter] [-t timeout_in_seconds_for_fetch] [-u user_name] [-x password]\n");
    }
    void checkUsage(CliCmdLine& cmdLine) override {
        CliVorExecImpl::checkUsage(cmdLine, 1, 1, true);
        std::string value;
        // Required although the usage shows it in brackets.
        if (!cmdLine.getOptionValue('n', value)) cli::raiseUsage(COUNTER_MISSING, CLI_VOR_EXEC_SUB_COMMANDS_UNIT, __LINE__, {}, usage_);
        if (!CliUtil::isNumberInRange(value, MAX_COUNTER, 1))
            cli::raiseUsage(COUNTER_INVALID, CLI_VOR_EXEC_SUB_COMMANDS_UNIT, __LINE__, {value.c_str(), "1", "2147483647"}, usage_);
        counter_ = static_cast<int32_t>(CliUtil::toNumberInRange(value, MAX_COUNTER, 1));
    }

protected:
    void executeSubCmd() override {
        traceEntry("executeSubCmd");
        kelo::KeloSmartPtr<kelo::Connection> connection = getConnection();
        kelo::KeloSmartPtr<vorexec::ExecutionSession> session(
            new vorexec::ExecutionSession(sessionId_, connection, defaultCredential_));
        kelo::KeloSmartPtr<vorexec::ExecutionEnumItems> results(
            session->fetch(static_cast<unsigned int>(counter_), timeout_));
        // Several commands' results: shown, each with its exit code; the
        // fetch itself worked.
        printResults(*results, false);
    }

private:
    int32_t counter_ = 0;
};

class CliVorExecCloseImpl : public CliVorExecImpl {
public:
    CliVorExecCloseImpl() : CliVorExecImpl("CliVorExecCloseImpl") {
        usage_ = usage("saux", 51013,
                       "Usage: vorexec close [-h|-V]\n       vorexec close -s session_id [-a application_name] [-u "
                       "user_name] [-x password]\n");
    }
    void checkUsage(CliCmdLine& cmdLine) override { CliVorExecImpl::checkUsage(cmdLine, 1, 1, true); }

protected:
    void executeSubCmd() override {
        traceEntry("executeSubCmd");
        kelo::KeloSmartPtr<kelo::Connection> connection = getConnection();
        kelo::KeloSmartPtr<vorexec::ExecutionSession> session(
            new vorexec::ExecutionSession(sessionId_, connection, defaultCredential_));
        session->close();
        printLine(MSG_CLOSED, sessionId_);
    }
};

class CliVorExecRunImpl : public CliVorExecImpl {
public:
    CliVorExecRunImpl() : CliVorExecImpl("CliVorExecRunImpl") {
        usage_ = usage("aepqtux", 51027,
                       "Usage: vorexec run [-h|-V]\n       vorexec run [-a application_name] [-e "
                       "env1=value1,env2=value2,...] [-p pre-execution_command] [-q post-execution_command] [-t "
                       "timeout_in_seconds_for_fetch] [-u user_name] [-x password] command\n");
    }
    void checkUsage(CliCmdLine& cmdLine) override { CliVorExecImpl::checkUsage(cmdLine, 2, 2, false); }

protected:
    void executeSubCmd() override {
        traceEntry("executeSubCmd");
        // In run, -e, -p and -q go into the task's command context only.
        vorexec::ExecutionSessionContext sessionContext;
        sessionContext.setSessionType("UndetachableSession");
        kelo::KeloSmartPtr<kelo::Connection> connection = getConnection();
        kelo::KeloSmartPtr<vorexec::ExecutionSession> session(
            new vorexec::ExecutionSession(sessionContext, connection, defaultCredential_));
        vorexec::ExecutionCommandContext context;
        fillCommandContext(context);
        printLine(MSG_SESSION_ID, session->getSessionId());
        session->send(operands_[1], context, nullptr);
        kelo::KeloSmartPtr<vorexec::ExecutionEnumItems> results(session->fetch(1, timeout_));
        const int commandStatus = printResults(*results, true);
        session->close();
        // The run ends as its command did.
        status_ = commandStatus;
    }
};

CliImplRegistration createRegistration("create", [] { return new CliVorExecCreateImpl(); });
CliImplRegistration sendRegistration("send", [] { return new CliVorExecSubmitImpl(); });
CliImplRegistration fetchRegistration("fetch", [] { return new CliVorExecFetchImpl(); });
CliImplRegistration closeRegistration("close", [] { return new CliVorExecCloseImpl(); });
CliImplRegistration runRegistration("run", [] { return new CliVorExecRunImpl(); });

}  // namespace
