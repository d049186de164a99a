#ifndef SOLO_AGENT_AGENTLISTENER_H
#define SOLO_AGENT_AGENTLISTENER_H

#include <ace/SOCK_Acceptor.h>

#include <cstdint>

class ACE_INET_Addr;
class ACE_SOCK_Stream;
class ACE_Time_Value;

// The agent's listening socket (IPv4, address reuse, backlog 6144). Its
// descriptor and those of accepted connections are close-on-exec, so no
// child inherits them.
class AgentListener {
public:
    enum AcceptResult { CONNECTION, TIMED_OUT, INTERRUPTED, FAILED };

    ~AgentListener() { close(); }
    // 0, or -1 when the port is out of range or cannot be bound.
    int open(int32_t port, bool loopbackOnly);
    void close();
    // Waits for one connection at most the given time; a signal ends the wait.
    AcceptResult accept(ACE_SOCK_Stream& stream, ACE_INET_Addr& peer, const ACE_Time_Value& timeout);

private:
    ACE_SOCK_Acceptor acceptor_;
    bool open_ = false;
};

#endif
