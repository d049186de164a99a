#ifndef SOLO_AGENT_SHUTDOWNAGENTCOMMAND_H
#define SOLO_AGENT_SHUTDOWNAGENTCOMMAND_H

#include "solo/agent/commands/Command.h"
#include "solo/agent/processes/ProcessManager.h"

#include <cstdint>

class ACE_SOCK_Stream;

// "Internal_ShutDown", also run by the accept loop when the director or the
// repository service ended by itself: closes the connection (no reply), stops
// the local daemons with bounded waits in which the agent goes on serving
// requests, ends every process the registry still holds with its whole
// process tree, says so when the stop was asked for (status 0) and ends the
// agent with the given status. A second one while the stack stops only
// closes its connection.
//
// The director is stopped with SIGTERM, its orderly stop; the stop programs
// are run by absolute path under the installation directory, never looked
// up in PATH: <home>/bin/kelodeploy shutdown (repository service) and the
// console's <home>/gui/1.2/tomcat/bin/stopguiservice.sh.
class ShutdownAgentCommand : public Command {
public:
    ShutdownAgentCommand(ACE_SOCK_Stream* connection, const ACE_CString& keloHome, int32_t exitStatus = 0);
    ~ShutdownAgentCommand() override;

    void Execute() override;
    bool isStarted() override { return true; }

    // Stops the daemons that belong to this host and waits up to the stop
    // wait (10 seconds unless set) for each that was asked (for the console:
    // for its stop script; without one, for the console itself, whose
    // descendants are then ended).
    void ShutdownLocalDaemons();
    // Starts the console stop script without waiting for it and records it;
    // 0 when it runs (or already finished well), -1 otherwise (reported).
    int32_t ShutdownGUI(const ProcessOptions& options);
    // Runs a stop program and waits for it up to the stop wait; 0 when it ran
    // and ended in time, -1 when it did not run or was terminated.
    int32_t startUpProcess(const ProcessOptions& options);
    // The console stop script, run in the console's folder (created when missing).
    ProcessOptions getProcessOption(const ACE_CString& script);

private:
    ACE_CString stackProgram(const char* relativePath) const;

    ACE_SOCK_Stream* connection_;
    int32_t exitStatus_;
};

#endif
