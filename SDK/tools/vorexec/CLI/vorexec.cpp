// vorexec subcommand [subcommand_options] [subcommand_args]
#include "SDK/tools/vorexec/CLI/CliVorExec.h"

int main(int argc, char** argv) {
    return cli::runTool([&] { return std::unique_ptr<CliBase>(new CliVorExec(argc, argv)); }, false);
}
