#ifndef SOLO_AGENT_AGENTCONNECTION_H
#define SOLO_AGENT_AGENTCONNECTION_H

#include <ace/SString.h>

#include <cstdint>

class ACE_SOCK_Stream;
class ACE_Time_Value;

// Client connections of the agent: to other agents and to the web console.
// A host name that names this host is reached on the loopback address, where
// the agent of a single-host stack listens (IPv4 only).

// Connects to (host, port); no time limit when timeout is null. False when
// the port is out of range, the name does not resolve or the connect fails.
bool connectToHost(const ACE_CString& host, int32_t port, ACE_SOCK_Stream& stream,
                   const ACE_Time_Value* timeout = nullptr);

// One request of the agent protocol: the text and its NUL written in full on
// a fresh connection, which is held open until the agent closes it (at most
// 30 seconds) and then closed. Nothing that arrives on it is used. The agent
// closes a shutdown request's connection as soon as it takes the request, so
// this returns before the stop has finished.
bool sendAgentRequest(const ACE_CString& host, int32_t port, const ACE_CString& text);

#endif
