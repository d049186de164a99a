// The Hosts page: each host's AGENT line, the look at its agent, the
// reason and the slots it shows.
#include "CLI_R/keloconsole/AgentCheck.h"
#include "CLI_R/keloconsole/AgentLines.h"
#include "CLI_R/keloconsole/ConsolePages.h"

#include "testing/FreePort.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Each line written to the file tries one rule of agentLines, and the expected map below leaves
// out the hosts whose lines do not count.
TEST(ConsoleHostsTest, PortsAndSlotsComeFromTheAgentLinesOfTheResourceFile) {
    testing_util::TempDir home;
    // One byte fewer than the buffer is offered to gethostname, so the name ends in a zero byte
    // even when it is cut off.
    char local[256] = {};
    ::gethostname(local, sizeof local - 1);
    testing_util::writeFile(home.file("rud_resource.conf"),
                            "AGENT:17870:h1:4:2:Linux64:1.0\n"
                            "AGENT : 17871 : h2 :0:2:Linux64:1.0\n"
                            "AGENT:17872:h1:0:2:Linux64:1.0\n"          // the first line of a host wins
                            "AGENT:17873:h3:0:2:Linux64:1.0 # not used\n"  // a line with '#' is skipped
                            "AGENT:0:h4:0:2:Linux64:1.0\n"              // no port
                            "AGENT:17875:localhost:8:x:Linux64:1.0\n"   // no number reads as no slot
                            "AGENT:17876:h6\n"                          // no slot counts
                            "LUM_ADMIN:17871:h5:${ANK_TOP}/bin/lum\n");
    const std::map<std::string, console::AgentLine> lines = console::agentLines(home.file("rud_resource.conf"));
    // Each AgentLine becomes {port, session-manager slots, instance slots}, in that order, so one
    // comparison of maps finds a missing host, an extra one and a wrong number alike.
    std::map<std::string, std::vector<int>> seen;
    for (const auto& [host, line] : lines) seen[host] = {line.port, line.sessionManagerSlots, line.instanceSlots};
    // h1 keeps 17870 with 4 and 2, not the later 17872. h3, h4 and h5 are absent, for the '#', the
    // port 0 and a line that is not AGENT. The spaces around h2 do not become part of its name,
    // and "localhost" is listed under this machine's own name.
    const std::map<std::string, std::vector<int>> expected = {{"h1", {17870, 4, 2}},
                                                              {"h2", {17871, 0, 2}},
                                                              {local, {17875, 8, 0}},
                                                              {"h6", {17876, 0, 0}}};
    EXPECT_EQ(expected, seen);
    // A file that does not exist gives no hosts rather than an exception.
    EXPECT_TRUE(console::agentLines(home.file("missing.conf")).empty());
}

TEST(ConsoleHostsTest, AnAgentThatTakesTheStatusRequestHasNoProblemAndOneThatDoesNotSaysWhy) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so bind takes a free one; getsockname then reads it back into the same
    // structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, ::listen(listener, 1));
    socklen_t size = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    const int port = ntohs(address.sin_port);
    std::string received;
    // The thread plays the agent for a single connection. It fills received without a lock, which
    // holds because the test reads that string after the join.
    std::thread agent([&] {
        const int connection = ::accept(listener, nullptr, nullptr);
        char buffer[16];
        // recv gives 0 once the other side has closed, so the loop, and with it the join below,
        // ends when agentProblem has let go of its connection. Pieces of up to 16 bytes are joined
        // in order.
        for (ssize_t got; (got = ::recv(connection, buffer, sizeof buffer, 0)) > 0;) received.append(buffer, got);
        ::close(connection);
    });
    // The socket has been listening since before the thread began, so the connection succeeds even
    // if accept has not been reached yet.
    EXPECT_EQ("", console::agentProblem("127.0.0.1", port, 3000));
    agent.join();
    ::close(listener);
    // The length 7 is given because the request is the six letters and the zero byte after them;
    // without it the string would stop at six.
    EXPECT_EQ(std::string("status", 7), received);

    // Nothing listens on this port, so the loopback address refuses the connection at once and the
    // 3000 ms are not used up.
    const int closed = testing_util::freeLoopbackPort();
    EXPECT_EQ("its agent at 127.0.0.1:" + std::to_string(closed) + " cannot be reached (Connection refused)",
              console::agentProblem("127.0.0.1", closed, 3000));
    // Names under .invalid are reserved and do not resolve, which gives the other kind of reason:
    // one from the name lookup and not from the connection.
    EXPECT_EQ("its agent at no-such-host.invalid:17870 cannot be reached (host name not resolved)",
              console::agentProblem("no-such-host.invalid", 17870, 3000));
}

TEST(ConsoleHostsTest, TheHostsPageShowsTheReasonBesideTheStateAndTheSlotsGivenInUseAndFree) {
    std::vector<console::HostRow> rows(2);
    rows[0].name = "h1";
    rows[0].state = "ok";
    rows[0].type = "Linux64";
    rows[0].sessionManagerSlots = 4;
    rows[0].sessionManagersRunning = 1;
    rows[0].instanceSlots = 8;
    // Two busy and one idle, so three of the eight instance slots count as in use.
    rows[0].instances = {2, 1};
    // The second row sets no slots and no instances, so its cells show what a row holds by
    // default.
    rows[1].name = "h3";
    rows[1].state = "unavailable";
    rows[1].type = "Linux64";
    rows[1].reason = "its agent at h3:17870 cannot be reached (connection timed out)";
    const std::string page = console::hostsPage("admin", rows, "");
    // Builds neighbouring number cells, so that an expected row can be written as its plain values
    // in column order.
    const auto numbers = [](std::initializer_list<int> values) {
        std::string cells;
        for (int value : values) cells += "<td class=\"number\">" + std::to_string(value) + "</td>";
        return cells;
    };
    // The cells read 4 session-manager slots given, 1 in use and 4 - 1 = 3 free; then 8 instance
    // slots given, 2 + 1 = 3 in use and 8 - 3 = 5 free; last 2 busy and 1 idle. The closing tag
    // right after them shows that no further column follows.
    EXPECT_NE(std::string::npos,
              page.find("<tr><td>h1</td><td>ok</td><td>Linux64</td>" + numbers({4, 1, 3, 8, 3, 5, 2, 1}) + "</tr>"))
        << page;
    // No slot given: none free, whatever runs there.
    EXPECT_NE(std::string::npos, page.find("<td>Linux64</td>" + numbers({0, 0, 0, 0, 0, 0, 0, 0}) + "</tr>")) << page;
    EXPECT_NE(std::string::npos, page.find("<th colspan=\"3\">Session-manager slots</th>")) << page;
    EXPECT_NE(std::string::npos, page.find("<th colspan=\"2\">Service instances</th>")) << page;
    EXPECT_NE(std::string::npos,
              page.find("<tr><td>h3</td><td>unavailable: its agent at h3:17870 cannot be reached (connection "
                        "timed out)</td><td>Linux64</td>"))
        << page;
}

}  // namespace
