// kelocontrol app|session|task action name [options] [-u user name] [-x password]
#include "CliKeloControl.h"

int main(int argc, char** argv) {
    return cli::runTool([&] { return std::unique_ptr<CliBase>(new CliKeloControl(argc, argv)); }, true);
}
