#ifndef SDK_TOOLS_VOREXEC_CLI_CLIVOREXEC_H
#define SDK_TOOLS_VOREXEC_CLI_CLIVOREXEC_H

#include "CLI_R/common/CliBase.h"
#include "CLI_R/common/CliCommand.h"
#include "SDK/tools/vorexec/CLI/ExecutionSession.h"
#include "CLI_R/common/ICliImpl.h"

#include <memory>
#include <string>
#include <vector>

// vorexec: runs command lines as tasks of the execution application through
// the client API. Sub-commands create, send, fetch, close and run.
class CliVorExecImpl : public ICliImpl {
public:
    // Common option reading, then the sub-command's checkUsage.
    void getUserInput(CliCmdLine& cmdLine) override;
    void prepareInput() override {}
    using ICliImpl::checkUsage;
    CliUsageSpec& getUsageSpec() override { return usage_; }
    // vorexec makes no SOAP call: the proxy is never used.
    int executeSubCmd(CliSoapProxy&) override { return dispatchRequest(); }

    // The client API initialised around the sub-command's work; a client API
    // failure is written to standard error and its error code returned;
    // otherwise the sub-command's status (0 unless it ran a command whose
    // status it ends with).
    int dispatchRequest();

protected:
    explicit CliVorExecImpl(const char* loggerName) : loggerName_(loggerName) {}
    void checkUsage(CliCmdLine& cmdLine, size_t minimum, size_t maximum, bool sessionIdRequired);
    virtual void executeSubCmd() = 0;

    // Empty when the session is to connect to the default application itself.
    kelo::KeloSmartPtr<kelo::Connection> getConnection();
    void fillSessionContext(vorexec::ExecutionSessionContext& context);
    void fillCommandContext(vorexec::ExecutionCommandContext& context);
    // Each result with what its command wrote (its standard output to ours,
    // its standard error to ours); the last result's status: the command's
    // exit code, 1 for a failed task or no result at all.
    int printResults(vorexec::ExecutionEnumItems& results, bool closing);
    // "<class>::<method> Entered." at DEBUG on the class's logger.
    void traceEntry(const char* method) const;
    static void traceEntry(const char* className, const char* method);

    CliUsageSpec usage_;
    std::string sessionId_;
    std::string environment_;
    std::string preCommand_;
    std::string postCommand_;
    int32_t timeout_ = -1;  // the client API's "no limit"
    std::string applicationName_;
    std::vector<std::string> operands_;
    // The tool's default credential from its settings (empty when the site
    // set none).
    vorexec::Credential defaultCredential_;
    // What the process ends with after a sub-command that ran without a
    // client API failure.
    int status_ = 0;

private:
    const char* loggerName_;
};

class CliCommandVorExec : public CliCommand {
public:
    explicit CliCommandVorExec(CliVorExecImpl* impl) : CliCommand(impl), subCommand_(impl) {}
    // Runs the sub-command without the director's SOAP proxy; a client API
    // failure ends the run as a failure.
    void execute() override;

private:
    CliVorExecImpl* subCommand_;
};

class CliVorExec : public CliBase {
public:
    CliVorExec(int argc, char** argv);
    // The framework's run without the director's endpoint lookup: the client
    // API finds the director itself.
    int run(bool useSavedCredential) override;
    void getUserInput() override;
    void execute() override;
    int cleanup() override { return 0; }

private:
    std::unique_ptr<ICliImpl> subCommand_;
};

#endif
