#ifndef SOLO_AGENT_LOCALAGENT_H
#define SOLO_AGENT_LOCALAGENT_H

#include "AgentSettings.h"

#include <ace/SString.h>

#include <cstdint>

// The agent itself: finds its port in rud_resource.conf, opens its listening
// socket, launches the local daemons and serves one command per connection
// until a stop is requested. Results: 0 normal end, -2 no port for this host,
// -3 the socket could not be opened or a launch command not be made,
// -6 KELO_HOME not set.
int32_t startKelo(int32_t stopMode, const char* stopScope, AgentHostCallback callback);

class LocalAgent {
public:
    // This host's agent port from the file (tried with this host's name, then
    // "localhost"); -1 when there is none or the file is rejected.
    static int32_t getPortFromConfigFile(const ACE_CString& path);
};

// <home>/conf/rud_resource.conf
ACE_CString defaultResourceFile(const ACE_CString& keloHome);
// The port from the "-c" file when given, else from the default file under keloHome.
int32_t getAgentPort(const ACE_CString& resourceFile, const ACE_CString& keloHome);

#endif
