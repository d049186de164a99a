// kelounreg application_name [-f] [-s] [-u user name] [-x password]
#include "CLI_R/kelounreg/CliKeloUnreg.h"

int main(int argc, char** argv) {
    return cli::runTool([&] { return std::unique_ptr<CliBase>(new CliKeloUnreg(argc, argv)); }, true);
}
