#ifndef SOLO_AGENT_LEFTOVERDAEMONS_H
#define SOLO_AGENT_LEFTOVERDAEMONS_H

#include <ace/SString.h>

#include <sys/types.h>

#include <vector>

// What a dead agent may have left of its stack: the daemons its folder's
// bin/ runs (director, repository, session and instance managers). Their
// services end with their instance managers; the tools a user runs from
// bin/ (clients, administration) are not daemons and are left alone.
namespace leftover_daemons {

// The running processes whose program (first argument) is one of the
// folder's daemons, in ascending id order.
std::vector<pid_t> find(const ACE_CString& keloHome);

// Ends each one found (SIGTERM, then SIGKILL after a short grace), with a
// WARN line naming it and the agent that left it; how many there were.
size_t end(const ACE_CString& keloHome, pid_t deadAgent);

}  // namespace leftover_daemons

#endif
