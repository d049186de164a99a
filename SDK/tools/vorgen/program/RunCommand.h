#ifndef VORGEN_RUNCOMMAND_H
#define VORGEN_RUNCOMMAND_H

#include <string>
#include <vector>

namespace vorgen {

// Runs the command line (no shell) with standard input from /dev/null and its
// output in "tempout.txt" and "temperror.txt"; after 2 seconds it and its
// descendants are ended. Prints the captured output (or the error output when
// there is none). Returns 0.
int runCommand(const std::string& commandLine);

}  // namespace vorgen

#endif
