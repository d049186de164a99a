#ifndef SOLO_AGENT_AGENTOUTPUT_H
#define SOLO_AGENT_AGENTOUTPUT_H

#include <ace/SString.h>

#include <cstdint>

// The agent's two output channels and its stop routine. The program writes
// to standard output and standard error; the library build hands the text to
// the host's callback, or drops it when there is none.
void printMessage(const ACE_CString& text);
void printError(const ACE_CString& text);

// Program: finishes ACE and the catalogue and ends the process with the status
// (what the registry still holds is terminated at exit). Library build: once
// the agent listens, raises the stop request and returns; before that, throws
// the status as an int.
void agentExit(int32_t status);

#endif
