#include "CLI_R/kelomod/CliKeloMod.h"

#include "CLI_R/common/CliCmdLine.h"
#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliImplRegistry.h"

#include <log4cxx/logger.h>

namespace {

const char CLI_KELO_MOD_UNIT[] = "CliKeloMod.cpp";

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
    // The word right after the program name: a line that starts with an
    // option names no sub-command.
    impl_.reset(takeSubcommand(
        CLI_KELO_MOD_UNIT, [this](const std::vector<std::string>&) { return std::string(argc_ > 1 ? argv_[1] : ""); },
        true));
}

void CliKeloMod::execute() {
    LOG4CXX_DEBUG(log4cxx::Logger::getLogger("CLI.kelomod.CliCommandKeloMod"), "CliCommandKeloMod::execute Entered.");
    runCommand(*impl_);
}
