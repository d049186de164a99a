#ifndef SOLO_LIBRUD_REMOTEBROKER_H
#define SOLO_LIBRUD_REMOTEBROKER_H

#include <ace/INET_Addr.h>
#include <ace/SOCK_Connector.h>
#include <ace/SOCK_Stream.h>
#include <ace/Time_Value.h>
#include <log4cxx/level.h>

#include <string>

// Carries one command to a host's agent on a TCP connection of its own: the
// command text and a NUL go out, one reply byte comes back ("Y" done). Made,
// connected and used by one call, then dropped; no reuse and no retry.
class RemoteBroker {
public:
    // How long a connection may take to open.
    static const ACE_Time_Value connectTimeLimit;
    // How long sending the command and waiting for the reply may take: an
    // agent that never answers must not hold its caller, and the caller's
    // locks, for ever.
    static const ACE_Time_Value replyTimeLimit;

    // Resolves the host name to an IPv4 address now; not connected yet.
    RemoteBroker(const std::string& hostName, int32_t port, const ACE_Time_Value& replyLimit = replyTimeLimit,
                 const ACE_Time_Value& connectLimit = connectTimeLimit);
    ~RemoteBroker();

    // 0 connected, -1 port 0, -2 not connected (refused, unreachable, not
    // resolved or not within the connect limit).
    int connectToServer();
    // Sends the command and judges the reply, then closes the connection.
    // 0 done, -1 port 0, -2 send failed, -3 no reply byte, -4 negative reply.
    // The verb is the command's first word: a "kill" answered other than "Y"
    // counts as done (the container may have ended by itself).
    int sendToServer(const std::string& command, const std::string& verb);
    // Sends the command and reads its whole reply (at most 15 bytes, up to
    // the agent's close), then closes the connection: 0 with the reply, -1
    // port 0, -2 send failed, -3 no reply.
    int askServer(const std::string& command, std::string& reply);
    // Sends the command and closes without reading, as the agent's own status
    // sender does: 0 sent, -1 port 0, -2 send failed.
    int notifyServer(const std::string& command);
    // 0, or -1 when closing the socket failed.
    int close();
    // The level of the connect failure's line (ERROR unless changed): a
    // background try of a host that is out expects failures.
    void logConnectFailureAt(const log4cxx::LevelPtr& level) { failureLevel_ = level; }
    // Why the last connect failed, in words ("connection timed out",
    // "connection refused", "host name not resolved"); empty after a success.
    const std::string& connectFailure() const { return connectFailure_; }

private:
    ACE_SOCK_Stream stream_;
    ACE_INET_Addr address_;
    ACE_SOCK_Connector connector_;
    std::string hostName_;
    int32_t port_;
    bool resolved_;
    ACE_Time_Value replyLimit_;
    ACE_Time_Value connectLimit_;
    std::string connectFailure_;
    log4cxx::LevelPtr failureLevel_;
    // Sends the command text and its NUL: false (logged, closed) when it failed.
    bool sendCommand(const std::string& command, const char* method);
};

#endif
