#ifndef SOLO_AGENT_STARTCOMMAND_H
#define SOLO_AGENT_STARTCOMMAND_H

#include "solo/agent/commands/Command.h"

class ACE_SOCK_Stream;

// "start:<id>:<command line>": runs the command line as a detached process
// (a session and process group of its own, so that "kill" can end all it
// starts) in the work folder (installation directory + "/work"), records it
// under the container id and answers "Y", or answers "N" when it cannot. An
// empty id, or one that is already recorded, is refused before anything runs.
class StartCommand : public Command {
public:
    StartCommand(const ACE_CString& containerId, const ACE_CString& commandLine, ACE_SOCK_Stream* connection,
                 const ACE_CString& keloHome);
    ~StartCommand() override;

    void Execute() override;
    void Execute(const char* reply);
    bool isStarted() override { return true; }

    // The program of the command line (quotes dropped) and the rest of the
    // line from the separating blank on.
    static ACE_CString getCmdFile(const ACE_CString& commandLine, ACE_CString& rest);
    // The program must exist and be executable; answers "N" itself when not.
    bool checkExecExist();

    const ACE_CString& getCommandLine() const { return commandLine_; }

private:
    ACE_CString containerId_;
    ACE_SOCK_Stream* connection_;
    ACE_CString commandLine_;
    ACE_CString program_;  // the program as checked: absolute, so the file checked is the file run
};

#endif
