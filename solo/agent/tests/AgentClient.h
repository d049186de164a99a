#ifndef SOLO_AGENT_TESTS_AGENTCLIENT_H
#define SOLO_AGENT_TESTS_AGENTCLIENT_H

#include <string>

// A plain TCP client of the agent's text protocol on 127.0.0.1, for tests.
namespace agent_test {

// Connects, writes the text (and a NUL when asked), then reads until the
// agent closes: the reply bytes; "<no connection>" when the connect failed.
std::string request(int port, const std::string& text, bool withNul = true, int timeoutMs = 10000);

// An open connection that the test writes to and closes itself.
class Connection {
public:
    explicit Connection(int port);
    ~Connection();
    bool connected() const { return fd_ >= 0; }
    void send(const std::string& bytes);
    // What arrives until the peer closes, or the wait ends; closed tells which.
    std::string readUntilClosed(int timeoutMs, bool& closed);
    void close();

private:
    int fd_ = -1;
};

// The address a TCP socket listens on at the port ("0.0.0.0", "127.0.0.1"),
// from /proc/net/tcp; empty when none listens there.
std::string listeningAddress(int port);
// Waits until a socket listens on the port, without connecting to it.
bool waitForListener(int port, int timeoutMs = 10000);

}  // namespace agent_test

#endif
