// keloswitch vor|vorsolo|info [operand] [options]
#include "CliKeloSwitch.h"

int main(int argc, char** argv) {
    return cli::runTool([&] { return std::unique_ptr<CliBase>(new CliKeloSwitch(argc, argv)); }, false);
}
