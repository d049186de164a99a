#ifndef SOLO_AGENT_KILLSPAWNEDPROCESSCOMMAND_H
#define SOLO_AGENT_KILLSPAWNEDPROCESSCOMMAND_H

#include "solo/agent/commands/Command.h"

class ACE_SOCK_Stream;

// "kill:<id>:": ends the container recorded under the id (its process, its
// process group and every descendant), forgets it and answers "Y" ("N" when
// the id is not recorded or the process could not be ended); a process that
// has already ended answers "Y".
class KillSpawnedProcessCommand : public Command {
public:
    KillSpawnedProcessCommand(const ACE_CString& containerId, ACE_SOCK_Stream* connection)
        : containerId_(containerId), connection_(connection) {}

    void Execute() override;
    // Sends the reply byte and closes the connection.
    void Execute(const char* reply);
    bool isStarted() override { return true; }

private:
    ACE_CString containerId_;
    ACE_SOCK_Stream* connection_;
};

#endif
