#ifndef CLI_R_KELODEPLOY_DEPLOYCOMMANDS_H
#define CLI_R_KELODEPLOY_DEPLOYCOMMANDS_H

#include "CLI_R/kelodeploy/DeployCommandLine.h"

#include <cstdint>
#include <string>

namespace kelodeploy_cli {

// Exit status of a failure that has no install-module code.
const int FAILED = 1;

// The exit status for an install-module code: 0xc701540b to 0xc7015419 give
// 255 down to 241 (the deployment tool's -1 to -15, as the instance manager
// reads them); 0 gives 0; any other code FAILED.
int exitStatusOf(int32_t code);

// "0x" and the code's eight lower-case hexadecimal digits, as the reasons show codes.
std::string hexCode(int32_t code);

// Each returns the exit status; reasons go to standard error.
// Asks the located repository service to stop.
int shutdownRepository();
// Fetches the module and installs it under $KELO_HOME/deploy, holding the
// host-wide "deploy" lock. Logs on with ANK_SERVICE_CREDENTIAL.
int downloadModule(const DeployCommandLine& line);
// The repository service's host-side form (-t <host>, started in its install
// containers): fetches the application package of the host's type through
// the deployment interface and installs it as $KELO_HOME/deploy/<name>
// (with -d removes it), reporting the host's states DOWNLOADING, RUNNING and
// INSTALLED, UNINSTALLED or ERROR to the repository service.
int downloadForHost(const DeployCommandLine& line);

}  // namespace kelodeploy_cli

#endif
