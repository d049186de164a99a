// keloreg application_profile_file [-f] [-u user name] [-x password]
#include "CLI_R/keloreg/CliKeloReg.h"

int main(int argc, char** argv) {
    return cli::runTool([&] { return std::unique_ptr<CliBase>(new CliKeloReg(argc, argv)); }, true);
}
