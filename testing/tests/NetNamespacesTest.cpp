// The network-namespace hosts of the multi-host tests: names, addresses and
// reachability on the bridge, a host's link down and up, and nothing left
// behind. Root only; skipped with the reason otherwise.
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/NetNamespaces.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using testing_util::ChildProcess;
using testing_util::NetNamespaces;
using testing_util::readFile;

// Whether the process now runs the named program: a host's command sets the
// host name in a child of its shell before the shell becomes the program, so
// until then the host holds two processes now and then.
bool runs(pid_t pid, const std::string& program) {
    return readFile("/proc/" + std::to_string(pid) + "/comm") == program + "\n";
}

class NetNamespacesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string reason = NetNamespaces::unavailableReason();
        if (!reason.empty()) GTEST_SKIP() << reason;
        net.reset(new NetNamespaces({"na", "nb"}));
        ASSERT_EQ("", net->error());
    }
    // The program's exit status in the host, its output in out.
    int runIn(const std::string& host, const std::vector<std::string>& argv, std::string& out) {
        ChildProcess process(net->command(host, argv), {}, "", folder.file("out"));
        const int status = process.wait(30000);
        out = readFile(folder.file("out"));
        return status;
    }
    // A connect from one host to a port of the other where nothing
    // listens: "refused" when the peer answered, "silent" when nothing came.
    std::string reach(const std::string& from, const std::string& to) {
        std::string out;
        const int status = runIn(from, {"/usr/bin/timeout", "3", "/bin/bash", "-c", "exec 3<>\"/dev/tcp/$0/9\"", to},
                                 out);
        return status == 124 ? "silent" : status == 1 ? "refused" : "status " + std::to_string(status) + out;
    }

    testing_util::TempDir folder;
    std::unique_ptr<NetNamespaces> net;
};

TEST_F(NetNamespacesTest, EachHostHasItsNameAndAddressAndReachesTheOther) {
    std::string out;
    EXPECT_EQ(0, runIn("na", {"/bin/hostname"}, out));
    EXPECT_EQ("na\n", out);
    EXPECT_EQ(0, runIn("nb", {"/usr/bin/getent", "hosts", "na"}, out));
    EXPECT_EQ(0u, out.find(net->address("na") + " ")) << out;
    EXPECT_EQ("10.213.0.1", net->address("na"));
    EXPECT_EQ("10.213.0.2", net->address("nb"));
    EXPECT_EQ("", net->address("nc"));
    EXPECT_EQ("refused", reach("nb", "na"));
    // A host's processes are listed and ended.
    ChildProcess sleeper(net->command("na", {"/bin/sleep", "60"}));
    ASSERT_TRUE(testing_util::eventually([&] { return net->processes("na").size() == 1; }));
    EXPECT_EQ(sleeper.pid(), net->processes("na")[0]);
    EXPECT_TRUE(net->processes("nb").empty());
    EXPECT_TRUE(net->killAll("na"));
    EXPECT_EQ(128 + 9, sleeper.wait());
}

TEST_F(NetNamespacesTest, HostsAskedAboutFromSeveralThreadsAtOnceEachListTheirOwnProcesses) {
    ChildProcess inA(net->command("na", {"/bin/sleep", "60"}));
    ChildProcess inB(net->command("nb", {"/bin/sleep", "60"}));
    ASSERT_TRUE(testing_util::eventually([&] {
        return runs(inA.pid(), "sleep") && runs(inB.pid(), "sleep") && net->processes("na").size() == 1 &&
               net->processes("nb").size() == 1;
    }));
    // Eight threads, each asking about one of the hosts again and again.
    std::atomic<int> wrong{0};
    std::vector<std::thread> askers;
    for (int t = 0; t < 8; ++t)
        askers.emplace_back([&, t] {
            const std::string host = t % 2 == 0 ? "na" : "nb";
            const pid_t own = t % 2 == 0 ? inA.pid() : inB.pid();
            for (int i = 0; i < 10; ++i)
                if (net->processes(host) != std::vector<pid_t>{own}) ++wrong;
        });
    for (std::thread& asker : askers) asker.join();
    EXPECT_EQ(0, wrong.load());
}

TEST_F(NetNamespacesTest, AHostsLinkGoesDownAndComesBack) {
    ASSERT_TRUE(net->setLink("nb", false));
    EXPECT_EQ("silent", reach("na", "nb"));
    ASSERT_TRUE(net->setLink("nb", true));
    EXPECT_TRUE(testing_util::eventually([&] { return reach("na", "nb") == "refused"; }, 20000));
    EXPECT_FALSE(net->setLink("nc", false));
}

TEST_F(NetNamespacesTest, NothingIsLeftAfterTheHostsGo) {
    const std::string netns = net->namespaceOf("na");
    ChildProcess sleeper(net->command("na", {"/bin/sleep", "60"}));
    ASSERT_TRUE(testing_util::eventually([&] { return !net->processes("na").empty(); }));
    net.reset();
    EXPECT_EQ(128 + 9, sleeper.wait());
    std::string out;
    ChildProcess list({"/usr/sbin/ip", "netns", "list"}, {}, "", folder.file("list"));
    ASSERT_EQ(0, list.wait());
    EXPECT_EQ(std::string::npos, readFile(folder.file("list")).find(netns));
    EXPECT_FALSE(testing_util::fileExists("/etc/netns/" + netns));
    ChildProcess links({"/usr/sbin/ip", "-o", "link"}, {}, "", folder.file("links"));
    ASSERT_EQ(0, links.wait());
    EXPECT_EQ(std::string::npos, readFile(folder.file("links")).find("kb" + std::to_string(::getpid())));
}

}  // namespace
