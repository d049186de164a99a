// The load-information client against fake daemons on loopback addresses
// that share one port: wrong-master redirects, the master search, the
// QRT_SERVER_HOSTS fallback, the stream channel and its options, and the
// answers that must not be taken. Each case runs in a child process: the
// client's state is process-wide.
#include "testing/fakelim/FakeLim.h"
#include "testing/FreePort.h"
#include "ank/base/tests/InChild.h"
#include "testing/TempDir.h"
#include "ank/base/tests/WireBytes.h"
#include "ank/base/chan/channel.h"
#include "ank/base/mox/comm_moxbodies.h"
#include "ank/base/mox/mox_client.h"
#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/qs/qs_cluster.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

using ankbase_test::runInChild;
using ankbase_test::StderrToFile;
using ankbase_test::WireBytes;
using testing_util::FakeLim;
using testing_util::LimRequest;
using testing_util::TempDir;

namespace {

std::string moxClientTestReply(int opCode, int code, const WireBytes& body = WireBytes(), const std::string& extras = "") {
    return std::to_string(opCode) + " " + std::to_string(code) + " 19 " + extras + " " + body.token() + "\n";
}

// The master-name moxClientTestReply naming host at port.
std::string masterReply(const std::string& host, int port) {
    // The body is the host name, four address bytes and the port as two bytes, high byte first:
    // port 8080 is 0x1f90 and goes out as 31, 144.
    return moxClientTestReply(5, 1,
                 WireBytes().s(host).o({127, 0, 0, 1}).o(
                     {static_cast<unsigned char>(port >> 8), static_cast<unsigned char>(port)}));
}

// The client addresses port; a silent daemon costs a second per wait.
void useDaemons(int port) {
    setenv("QRT_MOX_PORT", std::to_string(port).c_str(), 1);
    setenv("ANK_MOX_PORT", std::to_string(port).c_str(), 1);
    setenv("QRT_API_CONNTIMEOUT", "1", 1);
    // An inherited host list, virtual host name or configuration directory would change which
    // daemon is asked. A case that needs one of these sets it after this call.
    unsetenv("QRT_ISV_MODE");
    unsetenv("QRT_SERVER_HOSTS");
    unsetenv("QRT_MASTER_LIST");
    unsetenv("ANK_MASTER_LIST");
    unsetenv("VIRTUAL_HOSTNAME");
    unsetenv("ANK_CONFDIR");
}

// Request 4 with a text moxClientTestReply; the text, or "" with qserrno on failure.
std::string askName(const char* host = nullptr, int options = 0) {
    char* name = nullptr;
    // A successful reply with an empty name also gives "", so cases that expect a failure check
    // qserrno as well.
    if (callMox_(4, nullptr, nullptr, &name, xdr_moxName_, host, options, nullptr) < 0) return "";
    // Copied before the free below, because the decoded name belongs to this function.
    std::string text = name ? name : "";
    std::free(name);
    return text;
}

// Counts the requests with this code on one transport. The default is "udp", so a request sent
// over the stream channel is counted only when "tcp" is passed.
size_t countOf(const FakeLim& fake, int opCode, const std::string& transport = "udp") {
    size_t count = 0;
    for (const LimRequest& request : fake.requests()) count += request.opCode == opCode && request.transport == transport;
    return count;
}

TEST(MoxClient, WrongMasterMovesEveryLaterRequestToTheNamedHost) {
    FakeLim first(moxClientTestReply(4, 2, WireBytes().s("127.0.0.2")));
    // The second daemon takes the first one's port on another loopback address, because a redirect
    // names a host but no port.
    FakeLim second(moxClientTestReply(4, 1, WireBytes().s("cl1")), "127.0.0.2", first.port());
    runInChild([&] {
        useDaemons(first.port());
        EXPECT_EQ(askName(), "cl1") << qserrno;
        EXPECT_EQ(askName(), "cl1") << qserrno;
        // The redirect is remembered in the client's process-wide state, which is why the second
        // askName() no longer asks the first daemon.
        EXPECT_STREQ(moxClient_.lastMaster, "127.0.0.2");
    });
    EXPECT_EQ(first.requests().size(), 1u) << "the second request went to the new master directly";
    EXPECT_EQ(second.requests().size(), 2u);
}

// A redirect to the same master is asked once more and then ends in 12. An unknown host name and
// an unreadable body end after the first request, with errors 4 and 1.
TEST(MoxClient, WrongMasterRepliesThatCannotBeFollowed) {
    const struct {
        const char* what;
        std::string told;
        int error;
        size_t asked;
    } cases[] = {
        {"the same master again", "127.0.0.1", 12, 2},
        {"a name that does not resolve", "no-such-host.invalid", 4, 1},
        {"a body that is no name", "", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty told selects a raw script line whose body is the single integer -1 in the place
        // where a string's length is expected.
        FakeLim daemon(c.told.empty() ? "4 2 19 i:-1\n" : moxClientTestReply(4, 2, WireBytes().s(c.told)));
        runInChild([&] {
            useDaemons(daemon.port());
            qserrno = 0;
            EXPECT_EQ(askName(), "");
            EXPECT_EQ(qserrno, c.error);
        });
        EXPECT_EQ(daemon.requests().size(), c.asked);
    }
}

// Over the stream channel one redirect is followed; a second gives 5.
TEST(MoxClient, StreamRedirectIsFollowedOnce) {
    const struct {
        const char* what;
        std::string secondScript;
        int result;
        int error;
    } cases[] = {
        {"answered at the new master", moxClientTestReply(8, 1, WireBytes().s("there")), 0, 0},
        {"redirected again", moxClientTestReply(8, 2, WireBytes().s("127.0.0.3")), -1, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with an empty script, because its master-name reply has to carry its own port,
        // which is known only once the daemon exists.
        FakeLim first("");
        first.setScript(masterReply("127.0.0.1", first.port()) + moxClientTestReply(8, 2, WireBytes().s("127.0.0.2")));
        FakeLim second(c.secondScript, "127.0.0.2", first.port());
        runInChild([&] {
            useDaemons(first.port());
            char* text = nullptr;
            qserrno = 0;
            // MOX_TCP sends request 8 over the stream channel. The master's name is asked first by
            // request 5 as a datagram, which is what the counts below tell apart.
            EXPECT_EQ(callMox_(8, nullptr, nullptr, &text, xdr_moxName_, nullptr, MOX_TCP, nullptr), c.result);
            if (c.result == 0) EXPECT_STREQ(text, "there");
            else EXPECT_EQ(qserrno, c.error);
            // After a failed call text is still null, which free accepts.
            std::free(text);
        });
        EXPECT_EQ(countOf(first, 5), 1u) << "the master was looked up first";
        EXPECT_EQ(countOf(first, 8, "tcp"), 1u);
        EXPECT_EQ(countOf(second, 8, "tcp"), 1u);
    }
}

// A copy with another reference number and a copy from a socket the client
// did not ask come first; the true answer is the one taken.
TEST(MoxClient, OnlyTheAnswerOfTheHostAskedWithTheRightNumberCounts) {
    const struct {
        const char* what;
        std::string extras;
    } cases[] = {
        {"another reference number", "@wrongref:26"},
        {"another socket of the daemon's address", "@forged:26"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Through the MASTER slot (nothing listed) and through a search.
        for (bool searching : {false, true}) {
            SCOPED_TRACE(searching ? "search" : "master slot");
            // A new daemon for each path, so the count of one below belongs to a single call.
            FakeLim daemon(moxClientTestReply(4, 1, WireBytes().s("true"), c.extras));
            runInChild([&] {
                useDaemons(daemon.port());
                if (searching) setenv("QRT_SERVER_HOSTS", "127.0.0.1", 1);
                EXPECT_EQ(askName(), "true") << qserrno;
            });
            // One request shows that the copies were passed over while the client went on waiting,
            // without sending again.
            EXPECT_EQ(daemon.requests().size(), 1u);
        }
    }
}

// Listed servers are asked one after another while none answers; the
// fallback itself tries each in turn.
TEST(MoxClient, ServerHostsAreAskedInTurn) {
    // Port 0 leaves the choice of port to the fake daemon; the answering one then takes the same
    // port on its own address, since the client uses one port for the listed hosts.
    FakeLim silent("4 silent\n", "127.0.0.2", 0);
    FakeLim answering(moxClientTestReply(4, 1, WireBytes().s("cl1")), "127.0.0.3", silent.port());
    runInChild([&] {
        useDaemons(silent.port());
        setenv("QRT_SERVER_HOSTS", "127.0.0.2 127.0.0.3", 1);
        EXPECT_EQ(askName(), "cl1") << qserrno;

        // The fallback alone, as callMox_ uses it after a daemon reported no
        // master or no configuration.
        QrtHeader header{};
        initHeader_(&header);
        header.opCode = 4;
        // A number of its own for this hand-made request, as replies are matched by reference
        // number.
        header.refCode = static_cast<uint16_t>(nextRefCode_());
        char message[64];
        XDR xdrs;
        xdrmem_create(&xdrs, message, sizeof(message), XDR_ENCODE);
        // With no body the message is the bare header, which fits the 64-byte buffer.
        ASSERT_TRUE(xdr_encodeMsg_(&xdrs, nullptr, &header, nullptr, 0, nullptr));
        // The stream position after encoding is the number of bytes to send, not the size of the
        // buffer.
        const int length = static_cast<int>(xdrs.x_ops->x_getpostn(&xdrs));
        // Each host gets 20 ms to answer: a loaded machine may need a few goes.
        char answer[8192];
        QrtHeader got = header;
        bool answered = false;
        for (int round = 0; round < 10 && !answered; ++round) {
            // The call puts the reply's header into got, so each round has to start again from the
            // request's header.
            got = header;
            answered = callMoxServerHosts(message, answer, length, &got) > 0;
        }
        EXPECT_TRUE(answered);
        EXPECT_EQ(got.opCode, 1);
    });
    // A lower bound: askName() accounts for one request and the direct fallback for at least one
    // more, depending on how many rounds it took.
    EXPECT_GE(countOf(silent, 4), 2u);
    EXPECT_GE(countOf(answering, 4), 2u);
}

// One listed host stays silent and the other does not resolve. The call then gives -1, and the log
// message quotes the whole setting, including the name that could not be used.
TEST(MoxClient, ServerHostsAllSilentAreReported) {
    FakeLim silent("4 silent\n", "127.0.0.2", 0);
    runInChild([&] {
        useDaemons(silent.port());
        setenv("QRT_SERVER_HOSTS", "127.0.0.2 no-such-host.invalid", 1);
        TempDir dir;
        // Declared after the directory, so the log is closed before the directory that holds it
        // goes away.
        StderrToFile log(dir.file("log"));
        QrtHeader header{};
        initHeader_(&header);
        header.opCode = 4;
        char message[64];
        XDR xdrs;
        xdrmem_create(&xdrs, message, sizeof(message), XDR_ENCODE);
        ASSERT_TRUE(xdr_encodeMsg_(&xdrs, nullptr, &header, nullptr, 0, nullptr));
        // No callMox_ has run in this child yet, so the client has to be set up by hand before the
        // fallback is called directly.
        ASSERT_EQ(initMoxClient_(), 0);
        char answer[8192];
        EXPECT_EQ(callMoxServerHosts(message, answer, static_cast<int>(xdrs.x_ops->x_getpostn(&xdrs)), &header), -1);
        EXPECT_NE(log.text().find("Communication with all servers defined in QRT_SERVER_HOSTS (127.0.0.2 "
                                  "no-such-host.invalid) timed out"),
                  std::string::npos)
            << log.text();
    });
}

TEST(MoxClient, SendOnlyReturnsOnceSent) {
    FakeLim daemon("4 silent\n");
    runInChild([&] {
        useDaemons(daemon.port());
        // Awaiting a moxClientTestReply would take twice this time-out.
        setenv("QRT_API_CONNTIMEOUT", "60", 1);
        const auto start = std::chrono::steady_clock::now();
        // The bound of 30 seconds lies well below the 60-second time-out, so a client that waited
        // for the silent daemon would fail the check even on a slow machine.
        EXPECT_EQ(callMox_(4, nullptr, nullptr, nullptr, nullptr, nullptr, MOX_SEND_ONLY, nullptr), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "no reply awaited";
    });
    // The client returns once the request is sent, perhaps before the daemon has read it, so the
    // parent waits for it to arrive.
    EXPECT_TRUE(daemon.waitRequests(1));
}

// The stream channel stays open between requests only when asked.
TEST(MoxClient, KeptStreamChannelServesTwoRequests) {
    // The cast gives both list elements the type int.
    for (int options : {MOX_TCP | MOX_KEEP_TCP, static_cast<int>(MOX_TCP)}) {
        SCOPED_TRACE(options);
        FakeLim daemon("");
        daemon.setScript(masterReply("127.0.0.1", daemon.port()) + moxClientTestReply(8, 1, WireBytes().s("x")));
        runInChild([&] {
            useDaemons(daemon.port());
            for (int i = 0; i < 2; ++i) {
                char* text = nullptr;
                EXPECT_EQ(callMox_(8, nullptr, nullptr, &text, xdr_moxName_, nullptr, options, nullptr), 0);
                std::free(text);
            }
        });
        // Holds the connection number of each stream request; the master-name datagrams are left
        // out.
        std::vector<int> connections;
        for (const LimRequest& request : daemon.requests())
            if (request.transport == "tcp") connections.push_back(request.connection);
        ASSERT_EQ(connections.size(), 2u);
        // Equal numbers mean that the second request reused the open channel. Without MOX_KEEP_TCP
        // the first call closed it and the second had to connect again.
        if (options & MOX_KEEP_TCP) EXPECT_EQ(connections[0], connections[1]);
        else EXPECT_NE(connections[0], connections[1]);
    }
}

// The listed candidate is asked first; a redirect opens the master's
// channel, which later requests use, unless the no-wait flag makes the
// master-name query ask the listed candidates again.
TEST(MoxClient, NoWaitMasterNameAsksTheListedMaster) {
    FakeLim listed("", "127.0.0.2", 0);
    // Both daemons answer request 5 with the same master name, so the request counts, and not the
    // answers, show which of them was asked.
    listed.setScript(moxClientTestReply(4, 2, WireBytes().s("127.0.0.3")) + masterReply("127.0.0.3", listed.port()));
    FakeLim master(moxClientTestReply(4, 1, WireBytes().s("cl1")) + masterReply("127.0.0.3", listed.port()), "127.0.0.3",
                   listed.port());
    runInChild([&] {
        useDaemons(listed.port());
        setenv("QRT_MASTER_LIST", "127.0.0.2", 1);
        setenv("ANK_MASTER_LIST", "127.0.0.2", 1);
        EXPECT_EQ(askName(), "cl1") << qserrno;
        ASSERT_NE(qs_getmastername(), nullptr) << qserrno;
        // Counted inside the child, between the two queries, so each request can be put down to
        // the query that caused it.
        EXPECT_EQ(countOf(master, 5), 1u) << "the known master answers";
        EXPECT_EQ(countOf(listed, 5), 0u);

        setMoxNoWait_(1);
        ASSERT_NE(qs_getmastername(), nullptr) << qserrno;
        // The count rises from 0 to 1 although the master's channel is known: the no-wait flag
        // sent this query back to the list.
        EXPECT_EQ(countOf(listed, 5), 1u) << "the listed master was asked";
        EXPECT_EQ(getMoxUseListedMaster_(), 0) << "left as it was";
    });
}

// In virtual-host mode a "host:port" name carries its daemon's port.
TEST(MoxClient, VirtualHostNamesCarryThePort) {
    FakeLim daemon(moxClientTestReply(4, 1, WireBytes().s("cl1")));
    const std::string virtualName = "localhost:" + std::to_string(daemon.port());
    // The configured port is one where no fake daemon was started, so a request that ignored the
    // port in the name would get no answer.
    const int elsewhere = testing_util::freeLoopbackPort();
    runInChild([&] {
        useDaemons(elsewhere);
        setenv("VIRTUAL_HOSTNAME", virtualName.c_str(), 1);
        EXPECT_EQ(askName(virtualName.c_str()), "cl1") << "a named host";
        // No host is passed here; MOX_LOCAL makes the client use its own host name, which
        // VIRTUAL_HOSTNAME supplies together with the port.
        EXPECT_EQ(askName(nullptr, MOX_LOCAL), "cl1") << "this host's daemon";
    });
    EXPECT_EQ(daemon.requests().size(), 2u);
}

// One stream exchange with a named host's daemon, whatever the master.
TEST(MoxClient, CommandToANamedHostOverItsOwnConnection) {
    FakeLim daemon(moxClientTestReply(30, 1, WireBytes().s("done")));
    const int nobody = testing_util::freeLoopbackPort();
    runInChild([&] {
        useDaemons(daemon.port());
        QrtHeader header{};
        initHeader_(&header);
        header.opCode = 30;
        char message[64];
        XDR xdrs;
        xdrmem_create(&xdrs, message, sizeof(message), XDR_ENCODE);
        ASSERT_TRUE(xdr_encodeMsg_(&xdrs, nullptr, &header, nullptr, 0, nullptr));
        const int length = static_cast<int>(xdrs.x_ops->x_getpostn(&xdrs));

        char* body = nullptr;
        QrtHeader answer{};
        // The result is the size of the reply body: a four-byte length word and the four letters
        // of "done" make 8.
        EXPECT_EQ(cmdCallMOX_("localhost", message, length, &body, &answer), 8);
        EXPECT_EQ(answer.opCode, 1);
        ASSERT_NE(body, nullptr);
        // Skips the length word, as the body is handed over still encoded. It is not terminated,
        // so the length is given.
        EXPECT_EQ(std::string(body + 4, 4), "done");
        std::free(body);

        EXPECT_EQ(cmdCallMOX_("no-such-host.invalid", message, length, &body, &answer), -1);
        EXPECT_EQ(qserrno, 46);
        // The client has already run with the daemon's port, so the new one is set both in the
        // environment and through putParam_.
        setenv("ANK_MOX_PORT", std::to_string(nobody).c_str(), 1);
        putParam_("ANK_MOX_PORT", std::to_string(nobody).c_str(), nullptr);
        EXPECT_EQ(cmdCallMOX_("localhost", message, length, &body, &answer), -1);
        EXPECT_EQ(qserrno, 5) << "refused";
    });
    // Neither the name that does not resolve nor the refused port reached the daemon, which leaves
    // the first call's request.
    ASSERT_EQ(daemon.requests().size(), 1u);
    EXPECT_EQ(daemon.requests()[0].transport, "tcp");
}

}  // namespace
