#ifndef SOLO_AGENT_STATUSCOMMAND_H
#define SOLO_AGENT_STATUSCOMMAND_H

#include "solo/agent/commands/Command.h"

class ACE_SOCK_Stream;

// "status": the accepted connection is the answer; it is closed without a
// reply. "status:<id>:": the container's state is the reply ("Y" running,
// "E<exit status>" ended, "N" not recorded), then the connection closes.
class StatusCommand : public Command {
public:
    explicit StatusCommand(ACE_SOCK_Stream* connection) : connection_(connection) {}
    StatusCommand(const ACE_CString& containerId, ACE_SOCK_Stream* connection)
        : containerId_(containerId), connection_(connection), ofContainer_(true) {}
    void Execute() override;
    bool isStarted() override { return true; }

private:
    ACE_CString containerId_;
    ACE_SOCK_Stream* connection_;
    bool ofContainer_ = false;
};

#endif
