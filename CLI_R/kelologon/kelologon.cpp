// kelologon [-t time to live] [-u user name] [-x password]
#include "CLI_R/kelologon/CliKeloLogon.h"

int main(int argc, char** argv) {
    // A log-on never starts from a saved credential.
    return cli::runTool([&] { return std::unique_ptr<CliBase>(new CliKeloLogon(argc, argv)); }, false);
}
