#ifndef CLI_R_KELODEPLOY_DEPLOYCOMMANDLINE_H
#define CLI_R_KELODEPLOY_DEPLOYCOMMANDLINE_H

#include <string>
#include <vector>

// The command line of the deployment command (usage() lists every form):
// the package commands a user runs (add, list, remove, link, verify, with
// the tools' log-on options -u and -x), the repository's stop (shutdown),
// the instance manager's download, and the repository service's host-side
// form of download (-t).
namespace kelodeploy_cli {

struct DeployCommandLine {
    std::string command;  // "help", "shutdown", "download", "add", "list", "remove", "link" or "verify"
    std::string name;
    std::string version;
    std::string resource;
    std::string consumerId;
    std::string host;
    std::string packageFile;
    std::string application;
    std::string user;
    std::string password;
    bool uninstall = false;
};

// False with the reason when the words are not one of the forms.
bool parseCommandLine(const std::vector<std::string>& words, DeployCommandLine& line, std::string& reason);

// Whether the command talks to the repository as a user (add, list, remove, link).
bool isPackageCommand(const std::string& command);

const char* usage();

}  // namespace kelodeploy_cli

#endif
