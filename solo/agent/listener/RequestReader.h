#ifndef SOLO_AGENT_REQUESTREADER_H
#define SOLO_AGENT_REQUESTREADER_H

#include <ace/INET_Addr.h>
#include <ace/SOCK_Stream.h>
#include <ace/SString.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

// One accepted connection, closed when it goes.
struct AcceptedConnection {
    ~AcceptedConnection() { stream.close(); }
    ACE_SOCK_Stream stream;
    ACE_INET_Addr peer;
};

// A request read whole (the text before its NUL) and the connection it came on.
struct AgentRequest {
    std::unique_ptr<AcceptedConnection> connection;
    ACE_CString text;
};

// Reads the requests of many connections at once, so that a slow or silent
// client holds up nobody else. Each connection has its own deadline (from its
// accept) and size limit; one that closes, fails or breaks a limit before its
// NUL is logged and closed. Complete requests wait, in the order they
// completed, until the agent runs them one at a time. Used on the agent's
// thread only.
class RequestReader {
public:
    RequestReader(int32_t timeoutSeconds, int32_t maxLength);

    void add(std::unique_ptr<AcceptedConnection> connection);
    // Appends one entry per connection still being read, in the reader's order.
    void addPollEntries(std::vector<pollfd>& entries) const;
    // Reads from the connections whose entries (as addPollEntries gave them,
    // now with their events) are ready.
    void readReady(const pollfd* entries, size_t count);
    // Closes the connections whose deadline has passed.
    void dropLate(std::chrono::steady_clock::time_point now);
    // Until the nearest deadline, at least 0; `otherwise` when none is pending.
    std::chrono::milliseconds untilNextDeadline(std::chrono::steady_clock::time_point now,
                                                std::chrono::milliseconds otherwise) const;

    bool hasComplete() const { return !complete_.empty(); }
    AgentRequest takeComplete();

private:
    struct Pending {
        std::unique_ptr<AcceptedConnection> connection;
        std::string text;
        std::chrono::steady_clock::time_point deadline;
    };
    // True when the connection is done with: complete (moved to the queue) or closed.
    bool readFrom(Pending& pending);

    std::chrono::seconds timeout_;
    size_t maxLength_;
    std::vector<Pending> pending_;
    std::deque<AgentRequest> complete_;
};

// "address:port" of a peer, for log lines.
ACE_CString peerText(const ACE_INET_Addr& peer);

#endif
