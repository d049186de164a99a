#ifndef SOLO_LIBRUD_TESTS_STANDINAGENT_H
#define SOLO_LIBRUD_TESTS_STANDINAGENT_H

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A stand-in for a host's agent: a TCP server on a loopback address that
// records the bytes of each connection up to and including the first NUL
// and answers as told. Stopped by its destructor.
class StandInAgent {
public:
    enum class Answer {
        Byte,    // send the answer byte, then close
        Close,   // close without a byte
        Silent,  // never answer; the connection stays open until the end
    };

    // Port 0: any free port.
    explicit StandInAgent(const std::string& address = "127.0.0.1", int port = 0);
    ~StandInAgent();
    StandInAgent(const StandInAgent&) = delete;
    StandInAgent& operator=(const StandInAgent&) = delete;

    int port() const { return port_; }
    void answerWith(char byte);
    void answerWith(Answer answer);
    std::vector<std::string> requests();
    // True when at least n requests arrived within the time.
    bool waitForRequests(size_t n, int timeoutMs = 5000);

private:
    void serve();
    void handle(int connection);

    int listener_ = -1;
    int port_ = 0;
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::string> requests_;
    std::vector<int> heldOpen_;
    Answer answer_ = Answer::Byte;
    char byte_ = 'Y';
};

#endif
