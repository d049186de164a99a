#ifndef ANK_BASE_TESTS_CHANPEERS_H
#define ANK_BASE_TESTS_CHANPEERS_H

// Scripted loopback peers of the channel and stream tests: listeners, a
// listener whose backlog is full, plain blocking transfers, encoded request
// headers, and a peer thread that is always joined.

#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace chan_test {

struct Listener {
    int fd = -1;
    int port = 0;  // host order
    ~Listener();
};

// A stream listener on 127.0.0.1 at a port the system chooses.
void listenLoopback(Listener& listener, int backlog = 16);
// A listener whose accept queue is full: a connect to it stays pending
// (the kernel drops its SYNs). The filler connections go into fillers.
// false when the queue could not be filled.
bool listenFull(Listener& listener, std::vector<int>& fillers);
// A loopback port with nothing listening on it.
int closedPort();
// A blocking connection to 127.0.0.1:port; -1 on failure.
int connectLoopback(int port);
sockaddr_in loopback(int port);

bool readExactly(int fd, char* buffer, int n);
bool writeAll(int fd, const std::string& bytes);
// The encoded request header (the library's current size) announcing length.
std::string headerBytes(uint32_t length, int16_t opCode = 1);
bool isNonBlocking(int fd);

// Runs the script on its own thread; joined on destruction.
class Peer {
public:
    explicit Peer(std::function<void()> script) : thread_(std::move(script)) {}
    ~Peer() { join(); }
    void join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    long long ms() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
            .count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace chan_test

#endif
