#ifndef SOLO_AGENT_STATUSCOMMAND_H
#define SOLO_AGENT_STATUSCOMMAND_H

#include "Command.h"

class ACE_SOCK_Stream;

// "status": the accepted connection is the answer; it is closed without a reply.
class StatusCommand : public Command {
public:
    explicit StatusCommand(ACE_SOCK_Stream* connection) : connection_(connection) {}
    void Execute() override;
    bool isStarted() override { return true; }

private:
    ACE_SOCK_Stream* connection_;
};

#endif
