// keloview app|session|task [object] [options] [-u user name] [-x password]
#include "CLI_R/keloview/CliKeloView.h"

int main(int argc, char** argv) {
    return cli::runTool([&] { return std::unique_ptr<CliBase>(new CliKeloView(argc, argv)); }, true);
}
