#ifndef SERVERS_LUM_TESTS_LUMSTACK_H
#define SERVERS_LUM_TESTS_LUMSTACK_H

#include "ChildProcess.h"
#include "DirectorDoubles.h"
#include "Eventually.h"
#include "FakeRud.h"
#include "FreePort.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// The real lum program on loopback ports: a fresh stack folder with a log
// configuration that writes every line to logs/lum.log, the event-file
// plug-in writing to events.txt, and the fake orchestration library.
namespace lum_test {

using testing_util::eventually;
using testing_util::readFile;
using testing_util::TempDir;

// True when a TCP connection to 127.0.0.1:port is refused.
bool nothingListensOn(int port);
// A connected socket to 127.0.0.1:port, or -1.
int connectTo(int port);
// Reads one frame from the socket: its body, or "" when the connection
// ended or nothing came in time.
std::string readFrameBody(int fd, int timeoutMs = 5000);
// True when the peer closed the connection without sending a byte.
bool closedUnanswered(int fd, int timeoutMs = 5000);

class LumStackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    // The director program start runs: lum, unless a fixture runs another.
    virtual std::string program() const;

    // Runs lum under the program name "lum" in the stack folder, its
    // standard output in `output` and standard error apart in `errors`.
    // A variable given "" is unset; KELO_HOME is the stack folder unless
    // the map says otherwise.
    void start(const std::vector<std::string>& options, std::map<std::string, std::string> env = {});
    // start, then the exit status (-1 when it did not end in time).
    int run(const std::vector<std::string>& options, std::map<std::string, std::string> env = {});
    // Waits until standard error holds message 25243 (the director started).
    bool waitStarted(int timeoutMs = 10000);
    std::string log() const { return readFile(logFile); }
    bool logHas(const std::string& fragment, int timeoutMs = 5000) const;
    std::string events() const { return readFile(eventFile); }
    // The port of the "LUM will accept <what> connections on: host:port" line.
    int listenerPort(const std::string& what);

    TempDir stack;
    std::string home = stack.file("home");
    std::string logFile = stack.file("home/logs/lum.log");
    std::string eventFile = stack.file("events.txt");
    std::string output = stack.file("lum.out");
    std::string errors = stack.file("lum.err");
    std::string logConfig = stack.file("home/conf/lum.log4j.properties");
    testing_util::FakeRud rud;
    std::unique_ptr<testing_util::ChildProcess> lum;
};

}  // namespace lum_test

#endif
