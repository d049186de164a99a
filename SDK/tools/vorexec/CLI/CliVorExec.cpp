#include "SDK/tools/vorexec/CLI/CliVorExec.h"

#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliLoginManager.h"
#include "CLI_R/common/CliProcess.h"
#include "base/VorException.h"

#include "CLI_R/common/CliImplRegistry.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <iostream>

namespace {

const char CLI_VOR_EXEC_UNIT[] = "CliVorExec";
const int32_t USAGE_ID = 51009;
const int32_t UNKNOWN_SUBCOMMAND = 50084;
const int32_t NO_SUBCOMMAND = 50085;

VOR_LOGGER(cliVorExecLogger, "CLI.vorexec.CliVorExec")

}  // namespace

CliVorExec::CliVorExec(int argc, char** argv) : CliBase(argc, argv, "vorexec") {
    usageSpec_.flagLetters = "hV";
    usageSpec_.valueLetters = "";
    usageSpec_.usageId = USAGE_ID;
    usageSpec_.usageText =
        "Usage: vorexec subcommand [subcommand_options] [subcommand_args]\n"
        "       vorexec -h\n"
        "       vorexec -V\n"
        "       vorexec subcommand -h\n"
        "       where 'subcommand' is:\n\n"
        "       create      Create a new execution session\n"
        "       send        Send a new command\n"
        "       fetch       Retrieve command results\n"
        "       close       Close an execution session\n"
        "       run         Send a command and wait to retrieve the result before closing the session\n\n"
        "       For information on command options, enter vorexec create|send|fetch|close|run -h\n";
}

int CliVorExec::run(bool useSavedCredential) {
    parse();
    if (CliLoginManager::instance()->initialize(useSavedCredential) < 0) vor::rethrowError(vor::takeLastError());
    execute();
    return cleanup();
}

void CliVorExec::getUserInput() {
    LOG4CXX_DEBUG(cliVorExecLogger(), "CliVorExec::getUserInput Entered.");
    const std::vector<std::string>& operands = cmdLine_.getOperands();
    if (operands.empty()) {
        cmdLine_.sanityCheck(usageSpec_);
        cli::raiseUsage(NO_SUBCOMMAND, CLI_VOR_EXEC_UNIT, __LINE__, {}, usageSpec_);
    }
    if (operands.size() >= 2 && cmdLine_.hasFlag('h')) cli::raiseUsage(cli::SURPLUS_OPERAND, CLI_VOR_EXEC_UNIT, __LINE__, {}, usageSpec_);
    subCommand_.reset(CliImplRegistry::instance().create(operands.front()));
    if (!subCommand_) cli::raiseUsage(UNKNOWN_SUBCOMMAND, CLI_VOR_EXEC_UNIT, __LINE__, {operands.front().c_str()}, usageSpec_);
    usageSpec_ = subCommand_->getUsageSpec();
    cmdLine_.sanityCheck(usageSpec_);
    subCommand_->getUserInput(cmdLine_);
}

void CliVorExec::execute() {
    LOG4CXX_DEBUG(cliVorExecLogger(), "CliVorExec::execute Entered.");
    CliCommandVorExec command(static_cast<CliVorExecImpl*>(subCommand_.get()));
    command.execute();
}

void CliCommandVorExec::execute() {
    LOG4CXX_DEBUG(log4cxx::Logger::getLogger("CLI.vorexec.CliCommandVorExec"), "CliCommandVorExec::execute Entered.");
    // A failed client call is a failed run: the scripts that run vorexec
    // see it in the exit status. Its message is already on standard error,
    // so the run ends here with the framework's status rule rather than
    // through a second report of the same failure.
    const int32_t errorCode = subCommand_->dispatchRequest();
    if (errorCode == 0) return;
    int status = errorCode & 0xffffff;
    // Only 8 bits reach the caller: a failure must not read as success.
    if ((status & 0xff) == 0) status = 1;
    std::cout.flush();
    cli::endProcess(status);
}
