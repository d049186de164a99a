#ifndef SOLO_AGENT_LOCALAGENT_H
#define SOLO_AGENT_LOCALAGENT_H

#include "solo/agent/support/AgentEntryPoints.h"
#include "solo/agent/support/AgentSettings.h"

#include <ace/SString.h>

#include <cstdint>

// startKelo, the agent itself, is declared with the exported functions: it
// finds its port in rud_resource.conf, opens its listening socket, launches
// the local daemons and serves one command per connection until a stop is
// requested.

class LocalAgent {
public:
    // This host's agent port from the file (tried with this host's name, then
    // "localhost"); -1 when there is none or the file is rejected, with the
    // reason (the catalogue text that was logged) when one is asked for.
    static int32_t getPortFromConfigFile(const ACE_CString& path, ACE_CString* reason = nullptr);
};

// <home>/conf/rud_resource.conf
ACE_CString defaultResourceFile(const ACE_CString& keloHome);
// The port from the "-c" file when given, else from the default file under keloHome.
int32_t getAgentPort(const ACE_CString& resourceFile, const ACE_CString& keloHome, ACE_CString* reason = nullptr);
// What the exported functions and the console routines do first: the agent's
// logging set-up, then the resource file in use, read again when it changed.
// This host's agent port, -1 when there is none.
int32_t readAgentResourceFile();

#endif
