#ifndef SOLO_AGENT_SENDCOMMANDS_H
#define SOLO_AGENT_SENDCOMMANDS_H

#include "solo/agent/commands/Command.h"

#include <cstdint>

// The agent as a client of agents: each command sends one request ("status"
// or "Internal_ShutDown") on a fresh connection and waits only until the agent
// has taken it (sendAgentRequest), never for a stop to finish. Hosts and ports
// come from the host table of the resource file.

// Asks the agent of one host (its exact name in the host table) whether it is
// up; isStarted tells whether the request reached it. An unknown host is not tried.
class SendStatusCommand : public Command {
public:
    explicit SendStatusCommand(const ACE_CString& hostName) : hostName_(hostName) {}
    void Execute() override;
    bool isStarted() override { return status_; }

private:
    ACE_CString hostName_;
    bool status_ = false;
};

// Tells this host's agent, at the given port, to shut down; prints whether
// the request was sent, and isStarted tells it too.
class SendShutdownCommand : public Command {
public:
    explicit SendShutdownCommand(int32_t port) : port_(port) {}
    void Execute() override;
    bool isStarted() override { return sent_; }

private:
    int32_t port_;
    bool sent_ = false;
};

// Tells the agent of every host (or of the one host named) to shut down.
// isStarted is false once a request failed. Serving every host, each failure
// is printed; when none failed, that is printed.
class SendShutdownAllCommand : public Command {
public:
    SendShutdownAllCommand() = default;
    explicit SendShutdownAllCommand(const ACE_CString& hostName) : hostName_(hostName) {}
    void Execute() override;
    bool isStarted() override { return result_; }

private:
    bool sendShutdown(const ACE_CString& host, int32_t port, bool report);

    bool result_ = true;
    ACE_CString hostName_;
};

#endif
