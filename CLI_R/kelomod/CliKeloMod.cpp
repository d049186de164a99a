#include "CLI_R/kelomod/CliKeloMod.h"

#include "CLI_R/common/CliCmdLine.h"
#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliImplRegistry.h"

#include <log4cxx/logger.h>

namespace {

const char CLI_KELO_MOD_UNIT[] = "CliKeloMod.cpp";
const int32_t NO_SUBCOMMAND = 50085;
const int32_t UNKNOWN_SUBCOMMAND = 50084;

}  // namespace

CliKeloMod::CliKeloMod(int argc, char** argv) : CliBase(argc, argv, "kelomod") {
    usageSpec_.flagLetters = "hV";
    usageSpec_.usageId = 50834;
    usageSpec_.usageText =
        "Usage: kelomod [command] [-h|-V]\n       kelomod [command] [command_options] [command_args] \n\n"
        "       where 'command' is:\n\n       session     Modify KELO session\n";
}

void CliKeloMod::getUserInput() {
    LOG4CXX_DEBUG(log4cxx::Logger::getLogger("CLI.kelomod.CliKeloMod"), "CliKeloMod::getUserInput Entered.");
    const std::vector<std::string>& operands = cmdLine_.getOperands();
    if (operands.empty()) {
        cmdLine_.sanityCheck(usageSpec_);
        cli::raiseUsage(NO_SUBCOMMAND, CLI_KELO_MOD_UNIT, __LINE__, {}, usageSpec_);
    }
    if (operands.size() > 1 && cmdLine_.hasFlag('h')) cli::raiseUsage(cli::SURPLUS_OPERAND, CLI_KELO_MOD_UNIT, __LINE__, {}, usageSpec_);
    // The word right after the program name: a line that starts with an
    // option names no sub-command.
    const std::string word = argc_ > 1 ? argv_[1] : "";
    impl_.reset(CliImplRegistry::instance().create(word));
    if (!impl_) cli::raiseUsage(UNKNOWN_SUBCOMMAND, CLI_KELO_MOD_UNIT, __LINE__, {operands.front().c_str()}, usageSpec_);
    usageSpec_ = impl_->getUsageSpec();
    takeUserInput(*impl_);
}

void CliKeloMod::execute() {
    LOG4CXX_DEBUG(log4cxx::Logger::getLogger("CLI.kelomod.CliCommandKeloMod"), "CliCommandKeloMod::execute Entered.");
    runCommand(*impl_);
}
