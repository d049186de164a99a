#ifndef CLI_R_COMMON_CLIBASE_H
#define CLI_R_COMMON_CLIBASE_H

#include "CLI_R/common/CliCmdLine.h"
#include "CLI_R/common/CliUsageSpec.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ICliImpl;

// The run of one tool from main to the exit status: parse the command line,
// set up logging, take the log-on options, let the tool read its input,
// answer -h and -V, start the security client, find the endpoint, execute
// the tool's call, clean up. A tool derives its command object from it.
class CliBase {
public:
    CliBase(int argc, char** argv, const std::string& toolName);
    virtual ~CliBase();
    CliBase(const CliBase&) = delete;
    CliBase& operator=(const CliBase&) = delete;

    // useSavedCredential: log on with the saved credential unless -u or -x is given.
    virtual int run(bool useSavedCredential);
    // Ends the process through reportParseFailure on any error.
    virtual void parse();
    virtual void getLogonInput();
    virtual void preUserInput();
    virtual void getUserInput();
    virtual void execute();
    // Releases the message catalogue.
    virtual int cleanup();

    // The last error's message on standard error ("Parse failed."), the
    // usage on standard output; ends the process with status 1.
    [[noreturn]] static void reportParseFailure();
    // The last error's message on standard error ("Failed."); its id, or 1
    // without an error.
    static int reportFailure();

    const CliUsageSpec& usageSpec() const { return usageSpec_; }
    CliCmdLine& cmdLine() { return cmdLine_; }

protected:
    void readLogonOptions();
    void initLogging();
    // Checks the command line against the usage and hands it to the
    // implementation.
    void takeUserInput(ICliImpl& impl);
    // Runs the implementation's request (a CliCommand over it).
    static void runCommand(ICliImpl& impl);
    // The sub-command of a tool that has several, which the caller then
    // owns. Without an operand the line is checked and refused (50085, with
    // the usage); -h with more than one operand is refused as surplus; then
    // the implementation the registry makes for the key (keyOf the operands)
    // takes the line under its own usage, and a key the registry does not
    // know is refused (50084), naming the key, or (namesFirstOperand) the
    // first operand. unit names where the refusals come from.
    ICliImpl* takeSubcommand(const char* unit, const std::function<std::string(const std::vector<std::string>&)>& keyOf,
                             bool namesFirstOperand = false);

    CliUsageSpec usageSpec_;
    CliCmdLine cmdLine_;
    char** argv_;
    int argc_;
    std::string toolName_;
};

namespace cli {

// The process entry of a tool: makes the command object, runs it and maps
// whatever ends the run to the exit status. A failed run never exits with
// 0: only 8 bits of the error's id reach the caller, and an id whose low
// 8 bits are 0 would read as success, so such a run exits with 1.
int runTool(const std::function<std::unique_ptr<CliBase>()>& makeCommand, bool useSavedCredential);

}  // namespace cli

#endif
