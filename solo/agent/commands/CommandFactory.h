#ifndef SOLO_AGENT_COMMANDFACTORY_H
#define SOLO_AGENT_COMMANDFACTORY_H

#include "solo/agent/commands/Command.h"

#include <ace/SString.h>

#include <cstdint>

class ACE_SOCK_Stream;

// Makes the command that one request names: "start:<id>:<command line>",
// "kill:<id>:", "status" or "Internal_ShutDown" (the accept loop reads the
// request, the text up to its NUL byte). Also builds the daemon launches and
// the agent's own status and stop requests to agents. One per process, used
// on the agent's thread only.
class CommandFactory {
public:
    enum DaemonKind { LUM = 1, BAX = 2, WEBGUI = 3 };

    static CommandFactory* instance();

    // Leaves the reference null (and the connection closed) when the request
    // names no command. The connection is lent to the command.
    void getCommand(const ACE_CString& request, ACE_SOCK_Stream* connection, const ACE_CString& keloHome,
                    Ref<Command>& command);
    void createDaemonCommand(const ACE_CString& keloHome, int32_t libraryMode, Ref<DaemonCommand>& command,
                             int32_t kind);
    // A status request to the agent of the named host.
    void createSendStatusCommand(const ACE_CString& hostName, Ref<Command>& command);
    // Scope "local": a stop request to this host's agent at the port. Otherwise
    // a stop request to the named host, or to every host when the name is empty.
    void createShutdownCommand(int32_t port, Ref<Command>& command, const ACE_CString& scope,
                               const ACE_CString& hostName);
    // Whether the agent has been told to shut down, so that a daemon's exit is
    // expected. Cleared when an agent starts, for the daemons it launches.
    bool isShutdownRequested() const { return shutdownRequested_; }
    void clearShutdownRequest() { shutdownRequested_ = false; }

    // Splits a request at its first and second ':' (see the protocol).
    static void splitRequest(const ACE_CString& text, ACE_CString& word, ACE_CString& containerId,
                             ACE_CString& commandLine);

private:
    CommandFactory() = default;
    bool shutdownRequested_ = false;
};

#endif
