#include "CLI_R/keloview/CliKeloView.h"

#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliImplRegistry.h"

#include <log4cxx/logger.h>

namespace {

const char CLI_KELO_VIEW_UNIT[] = "CliKeloView.cpp";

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
    impl_.reset(
        takeSubcommand(CLI_KELO_VIEW_UNIT, [](const std::vector<std::string>& operands) { return operands.front(); }));
}

void CliKeloView::execute() { runCommand(*impl_); }
