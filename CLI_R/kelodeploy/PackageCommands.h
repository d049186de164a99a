#ifndef CLI_R_KELODEPLOY_PACKAGECOMMANDS_H
#define CLI_R_KELODEPLOY_PACKAGECOMMANDS_H

#include "CLI_R/kelodeploy/DeployCommandLine.h"

#include <cstdint>

// The package commands a user runs, each over the deployment library's
// functions: add, list, remove and link log on to the repository service as
// the user (-u and -x, else the saved log-on of kelologon, else the
// terminal's login and password prompts); verify checks a package file
// here, without a session. Each prints what it did on standard output and
// returns the exit status: 0, or for a failure its reason on standard error
// and the failure's message id (the other tools' rule: the shell sees its
// low 8 bits; an id whose low 8 bits are 0 gives 1).
namespace kelodeploy_cli {

int runPackageCommand(const DeployCommandLine& line);

// The exit status of a failure code by the tools' rule above.
int toolExitStatus(int32_t code);

}  // namespace kelodeploy_cli

#endif
