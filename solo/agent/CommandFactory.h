#ifndef SOLO_AGENT_COMMANDFACTORY_H
#define SOLO_AGENT_COMMANDFACTORY_H

#include "Command.h"

#include <ace/SString.h>

#include <cstdint>

class ACE_SOCK_Stream;

// Reads one request (the text up to its NUL byte) from an accepted
// connection and makes the command it names: "start:<id>:<command line>",
// "kill:<id>:" or "status". Also builds the daemon launches. One per process,
// used on the agent's thread only.
class CommandFactory {
public:
    enum DaemonKind { LUM = 1, BAX = 2, WEBGUI = 3 };

    static CommandFactory* instance();

    // The request text; empty when the connection closed or failed before the
    // NUL, or the request ran past the agent's time or length limit (logged).
    ACE_CString getBufferFromSocket(ACE_SOCK_Stream& connection);
    // Leaves the reference null (and the connection closed) when the request
    // names no command. The connection is lent to the command.
    void getCommand(ACE_SOCK_Stream* connection, const ACE_CString& keloHome, Ref<Command>& command);
    void createDaemonCommand(const ACE_CString& keloHome, int32_t libraryMode, Ref<DaemonCommand>& command,
                             int32_t kind);
    // Whether the agent has been told to shut down, so that a daemon's exit is expected.
    bool isShutdownRequested() const { return shutdownRequested_; }

    // Splits a request at its first and second ':' (see the protocol).
    static void splitRequest(const ACE_CString& text, ACE_CString& word, ACE_CString& containerId,
                             ACE_CString& commandLine);

private:
    CommandFactory() = default;
    bool shutdownRequested_ = false;
};

#endif
