#ifndef COMMON_PROCESS_CLOSEDESCRIPTORS_H
#define COMMON_PROCESS_CLOSEDESCRIPTORS_H

// Closes every descriptor above 2 but `keep` (-1: none kept), in one or two
// system calls where the kernel closes ranges, else one by one up to the
// process's limit. Safe in a child between fork and exec: it allocates nothing.
void closeDescriptorsAbove2(int keep = -1);

#endif
