#ifndef SOLO_AGENT_AGENTLISTENER_H
#define SOLO_AGENT_AGENTLISTENER_H

#include <ace/SOCK_Acceptor.h>

#include <cstdint>

class ACE_INET_Addr;
class ACE_SOCK_Stream;

// The agent's listening socket (IPv4, address reuse, backlog 6144). Its
// descriptor and those of accepted connections are close-on-exec, so no
// child inherits them. The listening socket does not block: the accept loop
// polls it with the connections it is reading.
class AgentListener {
public:
    enum AcceptResult { CONNECTION, NONE_WAITING, FAILED };

    ~AgentListener() { close(); }
    // 0, or -1 when the port is out of range or cannot be bound.
    int open(int32_t port, bool loopbackOnly);
    void close();
    ACE_HANDLE handle() const { return acceptor_.get_handle(); }
    // Takes one waiting connection, if there is one, without waiting.
    AcceptResult acceptWaiting(ACE_SOCK_Stream& stream, ACE_INET_Addr& peer);

private:
    ACE_SOCK_Acceptor acceptor_;
    bool open_ = false;
};

#endif
