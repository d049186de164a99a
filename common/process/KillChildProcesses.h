#ifndef COMMON_KILLCHILDPROCESSES_H
#define COMMON_KILLCHILDPROCESSES_H

#include <cstdint>
#include <vector>

// Ends every process whose chain of parents (as /proc shows it at the call)
// reaches pid, grandchildren included; pid itself is left running. Each gets
// SIGTERM; those still running after a short grace get SIGKILL.
// A pid of -1 does nothing and gives 0; -1 when the process table cannot be
// read, else 0.
int32_t killChildProcesses(int32_t pid);

// The processes whose chain of parents (as /proc shows it at the call)
// reaches pid, in ascending id order; pid itself is not among them.
// -1 when the process table cannot be read, else 0.
int32_t listDescendantProcesses(int32_t pid, std::vector<int32_t>& descendants);

#endif
