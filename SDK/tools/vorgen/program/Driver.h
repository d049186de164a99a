#ifndef VORGEN_DRIVER_H
#define VORGEN_DRIVER_H

#include "SDK/tools/vorgen/program/CommandLineOptions.h"

namespace vorgen {

// Generates every target of every definition of the "-d" file, then rewrites
// ("-u") and deletes ("-r") it. Returns 0, or -1 when the file cannot be read
// or an error escapes the per-target reports.
int processDefinitionFile(const CommandLineOptions& options);

}  // namespace vorgen

#endif
