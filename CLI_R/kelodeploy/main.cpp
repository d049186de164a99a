// The deployment command: a user's package commands, the repository
// service's stop, and the installation of a module on this host (README.md).
#include "CLI_R/kelodeploy/DeployCommandLine.h"
#include "CLI_R/kelodeploy/DeployCommands.h"
#include "CLI_R/kelodeploy/PackageCommands.h"
#include "servers/repositoryService/keloDeployLib/kelodeploy.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace kelodeploy_cli;
    const std::vector<std::string> words(argv + 1, argv + argc);
    DeployCommandLine line;
    std::string reason;
    if (!parseCommandLine(words, line, reason)) {
        std::cerr << "kelodeploy: " << reason << "\n" << usage() << std::endl;
        return FAILED;
    }
    if (line.command == "help") {
        std::cout << usage() << std::endl;
        return 0;
    }
    if (deploy_init() != 0) {
        std::cerr << "kelodeploy: the deployment library cannot start" << std::endl;
        return FAILED;
    }
    int status;
    if (line.command == "shutdown")
        status = shutdownRepository();
    else if (line.command == "download")
        status = line.host.empty() ? downloadModule(line) : downloadForHost(line);
    else
        status = runPackageCommand(line);
    deploy_fini();
    return status;
}
