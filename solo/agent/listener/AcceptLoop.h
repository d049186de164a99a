#ifndef SOLO_AGENT_ACCEPTLOOP_H
#define SOLO_AGENT_ACCEPTLOOP_H

#include "solo/agent/commands/Command.h"

#include <ace/SString.h>

class AgentListener;
class PeerFilter;

// The launch commands of the start-up, kept while the agent serves.
struct LaunchedDaemons {
    Ref<DaemonCommand> lum;
    Ref<DaemonCommand> bax;
    Ref<DaemonCommand> gui;
};

// Serves one command per accepted connection until a stop is requested.
// Connections are admitted by the peer rule as they are accepted, their
// requests read side by side, and complete requests run one at a time on
// this thread in the order they completed. Finished children are reaped
// every 2 seconds; the director or the repository service ending by itself
// ends the local stack. An exception that leaves a pass ends the loop with the
// error kept as the thread's last error; returns true when that error is to be logged.
bool runAcceptLoop(AgentListener& listener, const PeerFilter& peers, const ACE_CString& keloHome,
                   LaunchedDaemons& daemons);

#endif
