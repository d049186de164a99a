// keloclose [-h | -V] [-f] [-u user name] [-x password]
#include "CLI_R/keloclose/CliKeloClose.h"

int main(int argc, char** argv) {
    return cli::runTool([&] { return std::unique_ptr<CliBase>(new CliKeloClose(argc, argv)); }, true);
}
