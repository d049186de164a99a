#include "CLI_R/keloview/CliKeloView.h"

#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliImplRegistry.h"

#include <log4cxx/logger.h>

namespace {

const char CLI_KELO_VIEW_UNIT[] = "CliKeloView.cpp";
const int32_t NO_SUBCOMMAND = 50085;
const int32_t UNKNOWN_SUBCOMMAND = 50084;

}  // namespace

CliKeloView::CliKeloView(int argc, char** argv) : CliBase(argc, argv, "keloview") {
    usageSpec_.flagLetters = "hV";
    usageSpec_.usageText =
        "Usage: keloview subcommand [options]\n       keloview -h\n       keloview -V\n       keloview subcommand -h\n"
        "       where 'subcommand' is:\n\n       app         View KELO applications\n"
        "       session     View KELO sessions\n       task        View KELO tasks\n\n"
        "       For information on command options, enter keloview app|session|task -h\n";
    usageSpec_.usageId = 50825;
}

void CliKeloView::getUserInput() {
    LOG4CXX_DEBUG(log4cxx::Logger::getLogger("CLI.keloview.CliKeloView"), "CliKeloView::getUserInput Entered.");
    const std::vector<std::string>& operands = cmdLine_.getOperands();
    if (operands.empty()) {
        cmdLine_.sanityCheck(usageSpec_);
        cli::raiseUsage(NO_SUBCOMMAND, CLI_KELO_VIEW_UNIT, __LINE__, {}, usageSpec_);
    }
    if (operands.size() >= 2 && cmdLine_.hasFlag('h')) cli::raiseUsage(cli::SURPLUS_OPERAND, CLI_KELO_VIEW_UNIT, __LINE__, {}, usageSpec_);
    impl_.reset(CliImplRegistry::instance().create(operands.front()));
    if (!impl_) cli::raiseUsage(UNKNOWN_SUBCOMMAND, CLI_KELO_VIEW_UNIT, __LINE__, {operands.front().c_str()}, usageSpec_);
    usageSpec_ = impl_->getUsageSpec();
    takeUserInput(*impl_);
}

void CliKeloView::execute() { runCommand(*impl_); }
