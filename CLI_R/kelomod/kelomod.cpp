// kelomod session target [-p priority] [-t tag [-f]] [-r priority -t tag] [-u user name] [-x password]
#include "CLI_R/kelomod/CliKeloMod.h"

int main(int argc, char** argv) {
    return cli::runTool([&] { return std::unique_ptr<CliBase>(new CliKeloMod(argc, argv)); }, true);
}
