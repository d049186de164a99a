// The session manager as a new user runs it: its command line, a start
// without a director and its orderly stop, a start that fails, and the
// start under a director's command line.
#include "messaging/tests/CoreTestSupport.h"
#include "messaging/tests/LargeFrameProbe.h"
#include "testing/ProcessMemory.h"
#include "testing/Regex.h"
#include "testing/FreePort.h"
#include "servers/ork/tests/OrkProcess.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using orktest::inOrder;
using orktest::OrkProcess;

// Constants of one file are initialised in the order they are written, so this one has to stay
// above the five messages built from it.
const std::string USAGE =
    "Usage: ork [-h] [-V] [-u <lum url>] [-l <log property file>] [-p [client port number]\n";

// The reason (standard error) comes first, then the usage.
const std::string UNKNOWN = "ork: unknown option -q.\n" + USAGE;
const std::string NO_VALUE_D = "ork: the option -d needs a value.\n" + USAGE;
const std::string NO_VALUE_I = "ork: the option -i needs a value.\n" + USAGE;
const std::string UNKNOWN_WORD = "ork: unknown option --bogus.\n" + USAGE;
// Expected when neither -u nor -d is given, as with "-i m1"; the tests further down get past this
// point by passing one of the two.
const std::string NO_DIRECTOR = "ork: no director to register with: give its address with -u <lum url>\n" + USAGE;

TEST(OrkCommandLineTest, HelpAndVersionEndAtOnceAndOptionErrorsFail) {
    struct Case {
        // Must hold at least one entry, since the first argument labels the failure messages.
        std::vector<std::string> arguments;
        const char* output;  // exact, or a pattern when it starts with "^"
        int status;
    };
    // The version is matched by a pattern because its build number and date vary; the day takes
    // two characters, so both "Mar  5 2031" and "Mar 15 2031" fit. In the row "-d x -i" the x is
    // consumed as the value of -d, which leaves -i as the option without one.
    const Case cases[] = {
        {{"-h"}, USAGE.c_str(), 0},
        {{"-hgiven"}, USAGE.c_str(), 0},
        {{"-V"}, R"(^Voralis 4\.0\.0\.\d+, [A-Z][a-z]{2} [ 1-3]\d \d{4}\n)", 0},
        {{"-q"}, UNKNOWN.c_str(), 1},
        {{"-d"}, NO_VALUE_D.c_str(), 1},
        {{"-d", "x", "-i"}, NO_VALUE_I.c_str(), 1},
        {{"--help"}, USAGE.c_str(), 0},
        {{"--bogus"}, UNKNOWN_WORD.c_str(), 1},
        {{"-i", "m1"}, NO_DIRECTOR.c_str(), 1},
    };
    for (const Case& c : cases) {
        OrkProcess ork(c.arguments);
        // Waiting for the exit first makes the output complete before it is compared.
        EXPECT_EQ(c.status, ork.wait()) << c.arguments[0];
        // None of the exact texts begins with "^", so the mark cannot be mistaken; adding 1 to the
        // pointer drops it from the pattern.
        if (c.output[0] == '^')
            EXPECT_TRUE(testing_util::regexMatch(ork.output(), testing_util::Regex(c.output + 1))) << ork.output();
        else
            EXPECT_EQ(c.output, ork.output()) << c.arguments[0];
    }
}

std::string clientAddress(int port) { return "127.0.0.1:" + std::to_string(port); }

// Each signal gets a whole process life of its own, from start to exit, because the stop at the
// end of a round leaves nothing to send the second signal to. Steps that later ones depend on,
// such as the start and the connection, use ASSERT and end the test; the others report and go on.
TEST(OrkProcessTest, WithoutADirectorItStartsServesTheListenerAndStopsInOrderOnASignal) {
    for (int signal : {SIGTERM, SIGINT}) {
        const int port = testing_util::freeLoopbackPort();
        OrkProcess ork({"-d", "x", "-i", "m1", "-a", "app", "-p", clientAddress(port)});
        ASSERT_TRUE(ork.waitForLog("Session manager m1 has started.")) << ork.log();
        EXPECT_TRUE(inOrder(ork.log(), {"INFO", "Session manager m1 is starting.",
                                        "INFO", "OrkDaemon::startup() : Session manager m1 accepts clients at ",
                                        ":" + std::to_string(port) + ".",
                                        "INFO", "OrkDaemon::startup() : Session manager m1 has started."}))
            << ork.log();
        // The event follows the log line that says so.
        EXPECT_TRUE(testing_util::eventually([&] { return !ork.events().empty(); }, 5000));
        // Compares the whole list, so a second event during the start would fail here too.
        EXPECT_EQ(std::vector<int>{75002}, ork.events());
        EXPECT_NE(std::string::npos,
                  ork.eventText().find(" VOR 75002 EVENT_SYS_ORK_UP 4 [ork] A session manager started.\n"));

        // The listener names itself by the host name in the handshake.
        coretest::RawSocket peer(coretest::rawConnect(port));
        ASSERT_GE(peer.fd, 0);
        std::string greeting, name;
        // The fixed part of the greeting is 16 bytes: 8 constant ones, a 4-byte name length and 4
        // closing ones. The name itself follows and is read separately.
        ASSERT_TRUE(coretest::readExactly(peer.fd, 16, greeting));
        const std::string host = vor::getHostName().c_str();
        std::string length(4, '\0');
        const uint32_t hostLength = static_cast<uint32_t>(host.size());
        // Copied in the machine's own byte order, so a host name of 5 characters gives 05 00 00 00
        // on a little-endian machine.
        std::memcpy(&length[0], &hostLength, 4);
        // The explicit length 8 is needed because the literal contains zero bytes; without it the
        // string would end after the first byte.
        EXPECT_EQ(std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8) + length + "\xA4\x17\xA2\x0A",
                  greeting);
        // The count comes from the host name found locally, not from the length received, which
        // the comparison above has checked against it.
        ASSERT_TRUE(coretest::readExactly(peer.fd, host.size(), name));
        EXPECT_EQ(host, name);

        // A hang-up is only logged.
        ASSERT_EQ(0, kill(ork.process->pid(), SIGHUP));
        // The log line has to come before the next check: right after kill() the process could
        // still be running simply because the signal had not been handled yet.
        EXPECT_TRUE(ork.waitForLog("VorGenericDaemon::handle_signal() Caught signal <1>")) << ork.log();
        EXPECT_TRUE(testing_util::processRuns(ork.process->pid()));

        EXPECT_EQ(0, ork.stop(signal)) << signal;
        EXPECT_TRUE(inOrder(ork.log(), {"Session manager m1 has started.", "Session manager m1 is stopping.",
                                        "Code[S75036]: ", "Session manager m1 has stopped."}))
            << ork.log();
        // Events accumulate over the life of the process, so the one from the start is still first
        // and the stop adds 75036.
        EXPECT_EQ((std::vector<int>{75002, 75036}), ork.events());
    }
}

// The client listener under frames that announce 1 GiB, before and after
// the name handshake: no memory taken up front, and it serves on.
TEST(OrkProcessTest, FramesAnnouncingAGibibyteTakeNoMemory) {
    const int port = testing_util::freeLoopbackPort();
    OrkProcess ork({"-d", "x", "-i", "m1", "-a", "app", "-p", clientAddress(port)});
    ASSERT_TRUE(ork.waitForLog("Session manager m1 has started.")) << ork.log() << ork.output();
    // Resident memory is read through a callback, so the probe can measure the process whenever it
    // needs to while it sends its frames.
    coretest::expectLargeFramesTakeNoMemory(port,
                                            [&] { return testing_util::processMemory(ork.process->pid()).resident; });
    // Signal 0 delivers nothing; the call only tells whether the process can be signalled.
    EXPECT_EQ(0, kill(ork.process->pid(), 0)) << "the session manager is still running";
    EXPECT_EQ(0, ork.stop(SIGTERM));
}

TEST(OrkProcessTest, AListenerThatCannotStartFailsTheStartWhichIsCleanedUp) {
    int port = 0;
    // This socket has to stay open until the manager has exited, as it is what keeps the port
    // occupied; port must by then hold the number listened on, because the manager's address is
    // built from it.
    coretest::RawSocket taken(coretest::rawListen(port));
    OrkProcess ork({"-d", "x", "-i", "m1", "-a", "app", "-p", clientAddress(port)});
    EXPECT_EQ(1, ork.wait());
    const std::string log = ork.log();
    EXPECT_TRUE(inOrder(log, {"ERROR", "OrkDaemon::startup() : The session manager met an error: Code[S31017]: ",
                              "The client listener at " + clientAddress(port) + " cannot accept new clients",
                              "Session manager m1 is stopping.", "Session manager m1 has stopped."}))
        << log;
    EXPECT_EQ(std::string::npos, log.find("has started")) << log;
    // The cause comes first, then the failed start and the stop; 75002, the event of a successful
    // start, must be absent.
    EXPECT_EQ((std::vector<int>{31017, 75003, 75036}), ork.events());
    // Its events name the process and its host.
    EXPECT_NE(std::string::npos, ork.eventText().find("A session manager went down (process " +
                                                      std::to_string(ork.process->pid()) + ", address " +
                                                      vor::getHostName().c_str() + ")."))
        << ork.eventText();
}

TEST(OrkProcessTest, ADirectorThatCannotBeReachedFailsTheStart) {
    const int port = testing_util::freeLoopbackPort();
    // The client listener comes up before the director is contacted, so this test needs a free
    // port as well, and the failure has to undo a listener that already accepts clients.
    OrkProcess ork({"-u", "tranzo:TCPIPv4||127.0.0.1:1", "-i", "m2", "-p", clientAddress(port), "-a", "app"}, true);
    EXPECT_EQ(1, ork.wait());
    EXPECT_TRUE(inOrder(ork.log(), {"Session manager m2 accepts clients at ",
                                         "ERROR ork.OrkLumConnector - OrkLumConnector::startup() The session manager "
                                         "could not reach its director at tranzo:TCPIPv4||127.0.0.1:1 to register ",
                                         "DEBUG ork.OrkDaemon - OrkDaemon::startup() : failed to start LUMCONNECTOR.",
                                         "Session manager m2 has stopped."}))
        << ork.log();
    // Unlike the occupied port, which adds 31017, an unreachable director raises no event of its
    // own; the cause is found in the log and the output.
    EXPECT_EQ((std::vector<int>{75003, 75036}), ork.events());
    EXPECT_NE(std::string::npos, ork.output().find("ork: the session manager could not register with its director "
                                                   "at tranzo:TCPIPv4||127.0.0.1:1 (its log says why)\n"))
        << ork.output();
}

TEST(OrkProcessTest, TheHeapReserveIsExportedOnlyWhenNotZero) {
    struct Case {
        std::vector<std::string> arguments;
        const char* variable;
    };
    // An explicit 0 and a missing -m must look alike, both leaving the variable unset, while 512
    // is passed on unchanged.
    const Case cases[] = {{{"-m", "0"}, "(unset)"}, {{}, "(unset)"}, {{"-m", "512"}, "512"}};
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"-d", "x", "-i", "m3", "-a", "app", "-p",
                                           clientAddress(testing_util::freeLoopbackPort())};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        OrkProcess ork(arguments, true);
        ASSERT_TRUE(testing_util::eventually(
            [&] { return ork.log().find("Session manager m3 has started.") != std::string::npos; }));
        // The closing newline pins the whole value: without it, 5120 would also pass for 512.
        EXPECT_NE(std::string::npos,
                  ork.log().find(std::string("OrkDaemon::initHeap() : VOR_HEAP_MMAP_MAX=") + c.variable + "\n"))
            << c.variable;
        EXPECT_EQ(0, ork.stop(SIGTERM));
    }
}

}  // namespace
