#ifndef SOLO_AGENT_AGENTSETTINGS_H
#define SOLO_AGENT_AGENTSETTINGS_H

#include "solo/agent/support/AgentEntryPoints.h"

#include <ace/SString.h>

#include <atomic>
#include <cstdint>

// The agent's settings (one set per process: filled from the command line in
// the program, left at their defaults in the library build) and the
// process-wide state that the start-up, the output routines and the commands share.
struct AgentSettings {
    bool launchLum = true;
    bool launchBax = true;
    bool launchGui = true;
    ACE_CString resourceFile;
    bool resourceFileGiven = false;
    ACE_CString logPropertyFile;
    bool logPropertyFileGiven = false;
    bool stopMode = false;
    ACE_CString stopScope;
    bool printGuiUrl = false;
    ACE_CString guiUrlToOpen;
    int32_t guiWait = 0;
    int32_t serviceWait = -1;
    // A request must end with its NUL within this time and this many bytes.
    int32_t requestTimeoutSeconds = 10;
    int32_t maxRequestLength = 64 * 1024;
    // At shutdown: how long each stop program and each daemon is waited for,
    // and how old the web console must be before it is told to stop.
    int32_t stopWaitSeconds = 10;
    int32_t consoleMinimumAgeSeconds = 10;
};

struct AgentState {
    bool libraryMode = true;
    AgentHostCallback hostCallback = nullptr;
    bool listening = false;
    // Set by agentExit in the library build and by SIGTERM/SIGINT in the program.
    std::atomic<bool> stopRequested{false};
    bool loggingInitialised = false;
    // Set while the agent shuts its stack down: a second shutdown request or
    // a daemon ending then starts no other shutdown.
    bool stopping = false;
};

AgentSettings& agentSettings();
AgentState& agentState();

// Reads the agent's limits from the environment, once per start:
// KELO_AGENT_REQUEST_TIMEOUT (seconds), KELO_AGENT_REQUEST_MAX_LENGTH (bytes),
// KELO_AGENT_STOP_WAIT and KELO_AGENT_CONSOLE_MIN_AGE (seconds). Unset or
// non-positive values keep the defaults.
void readAgentLimits(AgentSettings& settings);

#endif
