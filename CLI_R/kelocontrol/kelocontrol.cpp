// kelocontrol app|session|task action name [options] [-u user name] [-x password]
#include "CLI_R/kelocontrol/CliKeloControl.h"

int main(int argc, char** argv) {
    return cli::runTool([&] { return std::unique_ptr<CliBase>(new CliKeloControl(argc, argv)); }, true);
}
