// keloswitch vor|vorsolo|info [operand] [options]
#include "CLI_R/keloswitch/CliKeloSwitch.h"

int main(int argc, char** argv) {
    return cli::runTool([&] { return std::unique_ptr<CliBase>(new CliKeloSwitch(argc, argv)); }, false);
}
