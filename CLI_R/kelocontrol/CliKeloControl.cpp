#include "CLI_R/kelocontrol/CliKeloControl.h"

#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliImplRegistry.h"
#include "CLI_R/kelocontrol/CliKeloControlImpl.h"

#include <log4cxx/logger.h>

namespace {

const char CLI_KELO_CONTROL_UNIT[] = "CliKeloControl.cpp";

template <class Impl>
CliImplRegistry::Factory make() {
    return [] { return new Impl(); };
}

// Keys are the object word, alone (so that "app -h" finds a usage) or with the action word.
const CliImplRegistration registrations[] = {
    {"app", make<CliKeloControlAppImpl>()},
    {"app enable", make<CliKeloControlAppEnableImpl>()},
    {"app disable", make<CliKeloControlAppDisableImpl>()},
    {"session", make<CliKeloControlSessionImpl>()},
    {"session kill", make<CliKeloControlSessionKillImpl>()},
    {"session suspend", make<CliKeloControlSessionSuspendImpl>()},
    {"session resume", make<CliKeloControlSessionResumeImpl>()},
    {"task", make<CliKeloControlTaskImpl>()},
    {"task kill", make<CliKeloControlTaskKillImpl>()},
};

}  // namespace

CliKeloControl::CliKeloControl(int argc, char** argv) : CliBase(argc, argv, "kelocontrol") {
    usageSpec_.flagLetters = "hV";
    usageSpec_.usageId = 50829;
    usageSpec_.usageText =
        "Usage: kelocontrol [command] [-h|-V]\n       kelocontrol [command] [command_options] [command_args] \n\n"
        "       where 'command' is:\n\n       app         Control KELO application\n"
        "       session     Control KELO session\n       task        Control KELO task\n";
}

void CliKeloControl::getUserInput() {
    LOG4CXX_DEBUG(log4cxx::Logger::getLogger("CLI.kelocontrol.CliKeloControl"), "CliKeloControl::getUserInput Entered.");
    impl_.reset(takeSubcommand(CLI_KELO_CONTROL_UNIT, [](const std::vector<std::string>& operands) {
        return operands.size() == 1 ? operands[0] : operands[0] + " " + operands[1];
    }));
}

void CliKeloControl::execute() { runCommand(*impl_); }
