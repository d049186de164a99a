// kelolog logger [application] -l level [-u user name] [-x password]
#include "CLI_R/kelolog/CliKeloLog.h"

int main(int argc, char** argv) {
    return cli::runTool([&] { return std::unique_ptr<CliBase>(new CliKeloLog(argc, argv)); }, true);
}
