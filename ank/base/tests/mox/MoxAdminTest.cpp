// The administration requests against the fake load-information daemon:
// bad arguments fail before any traffic; a good call asks the named host
// for its master (request 26) and sends its body there.
#include "testing/Eventually.h"
#include "testing/fakelim/FakeLim.h"
#include "ank/base/tests/InChild.h"
#include "ank/base/tests/WireBytes.h"
#include "ank/base/mox/moxadmin.h"
#include "ank/base/support/qrt_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using ankbase_test::runInChild;
using ankbase_test::WireBytes;
using testing_util::FakeLim;

namespace {

std::string moxAdminTestReply(int opCode, int code, const WireBytes& body = WireBytes()) {
    return std::to_string(opCode) + " " + std::to_string(code) + " 19 " + body.token() + "\n";
}

// The master is the fake itself (on this host); every administration
// request is answered with success.
std::string clusterOfOne() {
    std::string script = moxAdminTestReply(26, 1, WireBytes().s("localhost").i(0).i(0));
    for (int op : {20, 21, 22, 23, 25}) script += moxAdminTestReply(op, 1);
    return script;
}

char* text(const char* t) { return const_cast<char*>(t); }

TEST(MoxAdmin, BadArgumentsFailBeforeAnyTraffic) {
    FakeLim daemon(clusterOfOne());
    const std::string port = std::to_string(daemon.port());
    runInChild([&] {
        char* names[] = {text("a"), text("b")};
        char* withNull[] = {text("a"), nullptr};
        const char* p = port.c_str();
        const struct {
            const char* what;
            int result;
        } cases[] = {
            {"list of count 0", moxRequestList_("localhost", p, 0, names)},
            {"list with a null element", moxRequestList_("localhost", p, 2, withNull)},
            {"list without an array", moxRequestList_("localhost", p, 1, nullptr)},
            {"pairs with an empty port", moxRequestPairs_("localhost", "", 2, names, names)},
            {"pairs with a null value", moxRequestPairs_("localhost", p, 2, names, withNull)},
            {"pairs with a null host", moxRequestPairs_(nullptr, p, 1, names, names)},
            {"named pairs without a name", moxRequestNamedPairs_("localhost", p, nullptr, 1, names, names)},
            {"named pairs of count -1", moxRequestNamedPairs_("localhost", p, "q", -1, names, names)},
            {"name with an empty host", moxRequestName_("", p, "x")},
            {"name without a name", moxRequestName_("localhost", p, nullptr)},
            {"text of maximum 0", moxRequestText_("localhost", p, "t", 0)},
            {"text without a port", moxRequestText_("localhost", nullptr, "t", 5)},
        };
        for (const auto& c : cases) EXPECT_EQ(c.result, -1) << c.what;
    });
    EXPECT_TRUE(daemon.requests().empty());
}

TEST(MoxAdmin, RequestsGoToTheMasterWithTheirBodies) {
    FakeLim daemon(clusterOfOne());
    const std::string port = std::to_string(daemon.port());
    runInChild([&] {
        unsetenv("QRT_MOX_PORT");
        char* names[] = {text("a"), text("bc")};
        char* values[] = {text("1"), text("xyz")};
        const char* p = port.c_str();
        EXPECT_EQ(moxRequestPairs_("localhost", p, 2, names, values), 0);
        EXPECT_EQ(moxRequestList_("localhost", p, 1, names), 0);
        EXPECT_EQ(moxRequestNamedPairs_("localhost", p, "queue", 1, names, values), 0);
        EXPECT_EQ(moxRequestName_("localhost", p, "host1"), 0);
        EXPECT_EQ(moxRequestText_("localhost", p, "hello", 5), 0);
        EXPECT_EQ(moxRequestText_("localhost", p, "hello", 4), -1);  // over its maximum: not sent
    });
    const auto requests = daemon.requests();
    const struct {
        int opCode;
        std::vector<char> body;
    } expected[] = {
        {26, {}},
        {20, WireBytes().i(2).s("a").s("1").s("bc").s("xyz").bytes},
        {26, {}},
        {21, WireBytes().i(1).s("a").bytes},
        {26, {}},
        {22, WireBytes().s("queue").i(1).s("a").s("1").bytes},
        {26, {}},
        {23, WireBytes().s("host1").bytes},
        {26, {}},
        {25, WireBytes().s("hello").bytes},
        {26, {}},
    };
    ASSERT_EQ(requests.size(), std::size(expected));
    for (size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].transport, "udp");
        EXPECT_EQ(requests[i].opCode, expected[i].opCode);
        EXPECT_EQ(std::vector<char>(requests[i].body.begin(), requests[i].body.end()), expected[i].body);
    }
}

TEST(MoxAdmin, AFailureReplyGivesMinusOneWithTheReason) {
    FakeLim daemon(moxAdminTestReply(26, 1, WireBytes().s("localhost").i(0).i(0)) + moxAdminTestReply(23, 33));
    const std::string port = std::to_string(daemon.port());
    runInChild([&] {
        unsetenv("QRT_MOX_PORT");
        qserrno = 0;
        EXPECT_EQ(moxRequestName_("localhost", port.c_str(), "host1"), -1);
        EXPECT_NE(qserrno, 0);
    });
}

// The host list of a cluster whose master is the fake at address.
std::string windowsCluster(const std::string& address) {
    WireBytes hosts;
    hosts.i(3).i(3).s("NTX86").s("LINUX").s("NTX64");
    hosts.begin().s("w1").i(0).end().begin().s("l1").i(1).end().begin().s("w2").i(2).end();
    return moxAdminTestReply(26, 1, WireBytes().s(address).i(0).i(0)) + moxAdminTestReply(24, 1, hosts);
}

TEST(MoxAdmin, WindowsHostListNamesOnlyWindowsHosts) {
    FakeLim daemon(windowsCluster("127.0.0.1"));
    const std::string port = std::to_string(daemon.port());
    runInChild([&] {
        unsetenv("QRT_MOX_PORT");
        const struct {
            int size;
            int result;
            const char* names;
        } cases[] = {
            {6, 0, "w1 w2"},
            {64, 0, "w1 w2"},
            {5, -1, "w1"},  // one byte short: the first name stays
            {3, -1, ""},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.size);
            std::vector<char> out(static_cast<size_t>(c.size), 'x');
            EXPECT_EQ(getWindowsHostList_("localhost", port.c_str(), out.data(), c.size), c.result);
            EXPECT_STREQ(out.data(), c.names);
        }
        char out[16];
        EXPECT_EQ(getWindowsHostList_("localhost", port.c_str(), out, 0), -1);
        EXPECT_EQ(getWindowsHostList_("localhost", "", out, sizeof(out)), -1);
    });
    // Every call against the same master used the one kept connection.
    std::vector<int> connections;
    for (const auto& request : daemon.requests())
        if (request.transport == "tcp") connections.push_back(request.connection);
    ASSERT_EQ(connections.size(), 4u);
    for (int connection : connections) EXPECT_EQ(connection, connections[0]);
    EXPECT_EQ(daemon.requests().size(), 8u) << "the bad arguments sent nothing";
}

TEST(MoxAdmin, WindowsHostListOfAnotherMasterClosesTheKeptChannel) {
    FakeLim first(windowsCluster("127.0.0.1"));
    FakeLim second(windowsCluster("127.0.0.2"), "127.0.0.2", first.port());
    const std::string port = std::to_string(first.port());
    runInChild([&] {
        unsetenv("QRT_MOX_PORT");
        char out[64];
        ASSERT_EQ(getWindowsHostList_("localhost", port.c_str(), out, sizeof(out)), 0);
        EXPECT_TRUE(first.closedConnections().empty());
        ASSERT_EQ(getWindowsHostList_("127.0.0.2", port.c_str(), out, sizeof(out)), 0);
        EXPECT_STREQ(out, "w1 w2");
        EXPECT_TRUE(testing_util::eventually([&] { return first.closedConnections().size() == 1; }));
    });
    EXPECT_EQ(second.requests().size(), 2u);
}

}  // namespace
