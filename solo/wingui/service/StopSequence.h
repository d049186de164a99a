#ifndef SOLO_WINGUI_SERVICE_STOPSEQUENCE_H
#define SOLO_WINGUI_SERVICE_STOPSEQUENCE_H

#include "solo/wingui/agentlib/AgentLibrary.h"

#include <string>
#include <vector>

namespace keloservice {

/* After an unclean end of the previous run: stops whatever of the stack may
 * still run on this host (the console server, the director, the repository
 * service), each as the library says; without the library all three. */
void runStopSequence(agentlib::AgentLibrary& library, const std::string& home);

/* Starts the program (argument vector, no shell), waits up to timeoutMs and
 * ends it (SIGTERM, then SIGKILL) when it still runs. */
void runAndWait(const std::vector<std::string>& argv, int timeoutMs);

}  // namespace keloservice

#endif
