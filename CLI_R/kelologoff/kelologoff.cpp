// kelologoff: removes the saved credential.
#include "CLI_R/kelologoff/CliKeloLogoff.h"

int main(int argc, char** argv) {
    return cli::runTool([&] { return std::unique_ptr<CliBase>(new CliKeloLogoff(argc, argv)); }, false);
}
