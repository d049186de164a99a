#ifndef SOLO_AGENT_ACCEPTLOOP_H
#define SOLO_AGENT_ACCEPTLOOP_H

#include "Command.h"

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
// Whenever a wait for a connection ends without one, finished children are
// reaped; the director or the repository service ending by itself ends the
// local stack. An exception that leaves a pass ends the loop with the error
// kept as the thread's last error; returns true when that error is to be logged.
bool runAcceptLoop(AgentListener& listener, const PeerFilter& peers, const ACE_CString& keloHome,
                   LaunchedDaemons& daemons);

#endif
