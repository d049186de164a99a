#ifndef CLI_R_KELODEPLOY_DEPLOYCOMMANDLINE_H
#define CLI_R_KELODEPLOY_DEPLOYCOMMANDLINE_H

#include <string>
#include <vector>

// The command line of the deployment command:
//   kelodeploy shutdown
//   kelodeploy download <name> -v <version> -r <resource> [-c <consumer id>]
// and the repository service's host-side form of download,
//   baxdeploy download <name> -r <type> -t <host> [-d]
namespace kelodeploy_cli {

struct DeployCommandLine {
    std::string command;  // "shutdown" or "download"
    std::string name;
    std::string version;
    std::string resource;
    std::string consumerId;
    std::string host;
    bool uninstall = false;
};

// False with the reason when the words are not one of the forms above.
bool parseCommandLine(const std::vector<std::string>& words, DeployCommandLine& line, std::string& reason);

const char* usage();

}  // namespace kelodeploy_cli

#endif
