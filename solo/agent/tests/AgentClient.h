#ifndef SOLO_AGENT_TESTS_AGENTCLIENT_H
#define SOLO_AGENT_TESTS_AGENTCLIENT_H

#include <atomic>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// A plain TCP client of the agent's text protocol on 127.0.0.1, for tests.
namespace agent_test {

// Connects, writes the text (and a NUL when asked), then reads until the
// agent closes: the reply bytes; "<no connection>" when the connect failed.
std::string request(int port, const std::string& text, bool withNul = true, int timeoutMs = 30000);

// An open connection that the test writes to and closes itself.
class Connection {
public:
    explicit Connection(int port);
    ~Connection();
    bool connected() const { return fd_ >= 0; }
    void send(const std::string& bytes);
    // Ends what the test sends (the peer reads end of file) while the test
    // still holds the socket.
    void finishSending();
    // What arrives until the peer closes, or the wait ends; closed tells which.
    std::string readUntilClosed(int timeoutMs, bool& closed);
    void close();

private:
    int fd_ = -1;
};

// A stand-in agent or console on a loopback address: accepts connections on
// its own thread and, like an agent, reads each up to its NUL (or until the
// client closes it), keeps what it read and closes it.
class RecordingListener {
public:
    RecordingListener(const std::string& address, int port);
    ~RecordingListener();
    bool listening() const { return fd_ >= 0; }
    // The texts read from the connections that have ended, in order.
    std::vector<std::string> received();

private:
    void run();

    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::vector<std::string> received_;
    std::thread thread_;
};

// The address a TCP socket listens on at the port ("0.0.0.0", "127.0.0.1"),
// from /proc/net/tcp; empty when none listens there.
std::string listeningAddress(int port);
// Waits until a socket listens on the port, without connecting to it. With an
// owner, only a socket of that process counts, and the wait ends as soon as
// the owner has ended: a program that found its port taken is not mistaken
// for the one listening there.
bool waitForListener(int port, pid_t owner = 0, int timeoutMs = 30000);

}  // namespace agent_test

#endif
