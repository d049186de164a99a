#include "ank/base/tests/InChild.h"
#include "ank/base/hosts/hostcache.h"
#include "ank/base/hosts/hostent_file.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"

#include "testing/Eventually.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using ankbase_test::runInChild;
using ankbase_test::StderrToFile;
using testing_util::TempDir;

// A child's configuration: the hosts file of the folder and no resolver.
void useFolder(const TempDir& dir) {
    for (const char* name : {"ANK_CONFDIR", "QRT_STRIP_DOMAIN", "QRT_HOST_CACHE_DISABLE", "ANK_HOST_CACHE_DISABLE", "QRT_DHCP_ENV",
                             "QRT_HOST_NET_FILTER", "ANK_STRIP_DOMAIN", "VIRTUAL_HOSTNAME", "ANK_MOX_PORT"})
        unsetenv(name);
    setenv("QRT_CONFDIR", dir.path().c_str(), 1);
    setenv("DISABLE_HNAME_SERVER", "1", 1);
    // Qrt mode, whose hosts file is the one in QRT_CONFDIR.
    testing_util::writeFile(dir.file("qrt.conf"), "QRT_CONFDIR=" + dir.path() + "\nQRT_SERVERDIR=" + dir.path() +
                                                      "\nQRT_ENABLE_ANK=n\n");
    setenv("QRT_ENVDIR", dir.path().c_str(), 1);
}

std::vector<std::string> addressesOf(const hostent* entry) {
    std::vector<std::string> result;
    for (char** p = entry ? entry->h_addr_list : nullptr; p && *p; ++p) {
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, *p, text, sizeof(text));
        result.push_back(text);
    }
    return result;
}

std::vector<std::string> aliasesOf(const hostent* entry) {
    std::vector<std::string> result;
    for (char** a = entry ? entry->h_aliases : nullptr; a && *a; ++a) result.push_back(*a);
    return result;
}

in_addr addressOf(const char* text) {
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return address;
}

// Captures the log of a scope; text() reads it.
struct Captured {
    std::string path = "/tmp/ankbase_hostent_" + std::to_string(getpid());
    StderrToFile log{path};
    ~Captured() {
        log.restore();
        std::remove(path.c_str());
    }
    std::string text() { return log.text(); }
};

const char* kHostEntryHosts =
    "10.0.0.1 alpha a1\n"
    "10.0.0.2 alpha a2\n"
    "10.0.0.3 beta a1   # a1 again\n"
    "10.0.0.4 node node[1-3]\n";

// In the ank mode the hosts file is ANK_CONFDIR's when it has one, else
// QRT_CONFDIR's: the host cache and the host map follow the rule the name
// service gets (the cache read ANK_CONFDIR alone).
TEST(HostsFileEntries, TheAnkModeFallsBackToTheHostsFileOfQrtConfdir) {
    TempDir qrt;
    TempDir ank;
    testing_util::writeFile(qrt.file("hosts"), kHostEntryHosts);
    // The ank mode: qrt.conf leaves QRT_ENABLE_ANK alone.
    testing_util::writeFile(qrt.file("qrt.conf"), "QRT_CONFDIR=" + qrt.path() + "\nQRT_SERVERDIR=" + qrt.path() + "\n");
    runInChild([&] {
        for (const char* name : {"QRT_HOST_CACHE_DISABLE", "ANK_HOST_CACHE_DISABLE"}) unsetenv(name);
        setenv("QRT_ENVDIR", qrt.path().c_str(), 1);
        setenv("ANK_CONFDIR", ank.path().c_str(), 1);
        setenv("QRT_CONFDIR", qrt.path().c_str(), 1);
        setenv("DISABLE_HNAME_SERVER", "1", 1);
        ASSERT_EQ(initenv_(nullptr, nullptr), 0);
        ASSERT_EQ(1, isAnkMode_());
        EXPECT_EQ(qrt.path(), hostConfDir_());
        testing_util::writeFile(ank.file("hosts"), "10.0.0.9 gamma\n");
        EXPECT_EQ(ank.path(), hostConfDir_());
    });
}

TEST(HostsFileEntries, HashCacheJoinsLinesAndExpandsRanges) {
    TempDir dir;
    testing_util::writeFile(dir.file("hosts"), kHostEntryHosts);
    const struct {
        const char* filter;
        std::vector<std::string> alphaAddresses;
    } cases[] = {{nullptr, {"10.0.0.1", "10.0.0.2"}}, {"10.0.0.2;10.0.0.1", {"10.0.0.2", "10.0.0.1"}}};
    for (const auto& c : cases) {
        runInChild([&] {
            useFolder(dir);
            if (c.filter) setenv("QRT_HOST_NET_FILTER", c.filter, 1);
            logclass = LC_TRACE;
            Captured captured;
            hostent* alpha = my_gethostbyname("alpha");
            ASSERT_NE(alpha, nullptr);
            EXPECT_STREQ(alpha->h_name, "alpha");
            EXPECT_EQ(addressesOf(alpha), c.alphaAddresses);
            EXPECT_EQ(aliasesOf(alpha), (std::vector<std::string>{"a1", "a2"}));
            EXPECT_EQ(my_gethostbyname("a1"), alpha) << "an alias stays with its first line";
            EXPECT_TRUE(aliasesOf(my_gethostbyname("beta")).empty());
            hostent* node = my_gethostbyname("node2");
            ASSERT_NE(node, nullptr);
            EXPECT_STREQ(node->h_name, "node");
            EXPECT_EQ(aliasesOf(node), (std::vector<std::string>{"node1", "node2", "node3"}));
            EXPECT_EQ(my_gethostbyname("zeta"), nullptr);
            std::string text = captured.text();
            EXPECT_NE(text.find("mkHashCache(): Host alias a1 has duplicate definition"), std::string::npos) << text;
            EXPECT_NE(text.find("mkHashCache(): host node addr 10.0.0.4 added to hashCache"), std::string::npos);
            EXPECT_NE(text.find("my_gethostbyname(): host <zeta> not in hostfile"), std::string::npos);

            in_addr betaAddress = addressOf("10.0.0.3");
            hostent* byAddress = my_gethostbyaddr(&betaAddress);
            ASSERT_NE(byAddress, nullptr);
            EXPECT_STREQ(byAddress->h_name, "beta");
            EXPECT_EQ(aliasesOf(byAddress), (std::vector<std::string>{"a1"}));
        });
    }
}

TEST(HostsFileEntries, TheHashCacheFindsNamesInAnyCase) {
    TempDir dir;
    testing_util::writeFile(dir.file("hosts"), "10.0.0.5 Gamma G1 node[1-2]\n10.0.0.6 delta\n");
    runInChild([&] {
        useFolder(dir);
        mkHashCache();
        hostent* gamma = gethashCacheEnt("Gamma");
        ASSERT_NE(gamma, nullptr);
        EXPECT_STREQ(gamma->h_name, "Gamma") << "the file's spelling is kept";
        for (const char* name : {"gamma", "GAMMA", "g1", "G1", "NODE2"}) EXPECT_EQ(gethashCacheEnt(name), gamma) << name;
        EXPECT_NE(gethashCacheEnt("DELTA"), nullptr);
        EXPECT_EQ(my_gethostbyname("gAmMa"), gamma);
    });
}

TEST(HostsFileEntries, LongLinesKeep512Names) {
    TempDir dir;
    std::string line = "10.0.0.9 big";
    for (int i = 1; i < 600; ++i) line += " n" + std::to_string(i);
    testing_util::writeFile(dir.file("hosts"), line + "\n");
    runInChild([&] {
        useFolder(dir);
        logclass = LC_TRACE;
        Captured captured;
        hostent* big = my_gethostbyname("big");
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(aliasesOf(big).size(), 511u);
        EXPECT_NE(gethashCacheEnt("n511"), nullptr);
        EXPECT_EQ(gethashCacheEnt("n512"), nullptr);
        EXPECT_NE(captured.text().find("mkHashCache(): some aliases have been ignore from reading $QRT_CONFDIR/hosts"),
                  std::string::npos);
    });
}

TEST(HostsFileEntries, FileReadOnEveryLookupWhenTheCacheIsDisabled) {
    const struct {
        const char* disable;
        const char* afterChange;
    } cases[] = {{"anything", "10.0.0.7"}, {nullptr, "10.0.0.1"}};
    for (const auto& c : cases) {
        TempDir dir;
        testing_util::writeFile(dir.file("hosts"), "10.0.0.1 alpha\n");
        runInChild([&] {
            useFolder(dir);
            if (c.disable) setenv("QRT_HOST_CACHE_DISABLE", c.disable, 1);
            EXPECT_EQ(addressesOf(my_gethostbyname("alpha")), std::vector<std::string>{"10.0.0.1"});
            testing_util::writeFile(dir.file("hosts"), "10.0.0.7 alpha\n");
            EXPECT_EQ(addressesOf(my_gethostbyname("alpha")), std::vector<std::string>{c.afterChange});
        });
    }
    // Without the cache the line of the lowest filter order wins.
    TempDir dir;
    testing_util::writeFile(dir.file("hosts"), "10.0.0.1 alpha\n10.0.0.2 alpha\n10.0.0.3 alpha\n");
    runInChild([&] {
        useFolder(dir);
        setenv("QRT_HOST_CACHE_DISABLE", "y", 1);
        setenv("QRT_HOST_NET_FILTER", "10.0.0.3;10.0.0.2", 1);
        EXPECT_EQ(addressesOf(my_gethostbyname("alpha")), std::vector<std::string>{"10.0.0.3"});
    });
}

TEST(HostCache, CanonicalNames) {
    TempDir dir;
    testing_util::writeFile(dir.file("hosts"), "10.0.0.5 Alpha.Site.Lan alpha\n");
    const struct {
        const char* strip;
        const char* official;
    } cases[] = {{nullptr, "alpha.site.lan"}, {"site.lan", "alpha"}};
    for (const auto& c : cases) {
        runInChild([&] {
            useFolder(dir);
            if (c.strip) setenv("QRT_STRIP_DOMAIN", c.strip, 1);  // Qrt mode: its QRT_ twin
            hostent* entry = Gethostbyname_("ALPHA");
            ASSERT_NE(entry, nullptr);
            EXPECT_STREQ(entry->h_name, c.official);
            EXPECT_EQ(addressesOf(entry), std::vector<std::string>{"10.0.0.5"});
            EXPECT_STREQ(getHostOfficialByName_("alpha"), c.official);
            in_addr address = addressOf("10.0.0.5");
            EXPECT_STREQ(getHostOfficialByAddr_(&address), c.official);
            EXPECT_EQ(isValidHost_("alpha"), 1);
            EXPECT_EQ(isValidHost_("omega"), 0);

            std::string longName(128, 'h');
            qserrno = 0;
            EXPECT_EQ(Gethostbyname_(longName.c_str()), nullptr);
            EXPECT_EQ(qserrno, 46);
        });
    }
}

TEST(HostCache, FullCacheReusesTheSlotHandedOutLongestAgo) {
    TempDir dir;
    std::string hosts;
    for (int i = 0; i <= 6000; ++i)
        hosts += "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." +
                 std::to_string(i % 256) + " host" + std::to_string(i) + "\n";
    testing_util::writeFile(dir.file("hosts"), hosts);
    runInChild([&] {
        useFolder(dir);
        std::vector<hostent*> entries;
        for (int i = 0; i < 6000; ++i) {
            entries.push_back(Gethostbyname_(("host" + std::to_string(i)).c_str()));
            ASSERT_NE(entries.back(), nullptr) << i;
        }
        // host0 is handed out again a second later: host1 is then the one
        // handed out longest ago.
        time_t start = std::time(nullptr);
        while (std::time(nullptr) == start) usleep(20000);
        EXPECT_EQ(Gethostbyname_("host0"), entries[0]);
        hostent* newest = Gethostbyname_("host6000");
        ASSERT_NE(newest, nullptr);
        EXPECT_EQ(newest, entries[1]);
        EXPECT_STREQ(newest->h_name, "host6000");
        EXPECT_STREQ(entries[0]->h_name, "host0");
        EXPECT_STREQ(entries[2]->h_name, "host2");
    });
}

TEST(HostCache, DhcpReloadsOnlyWithOption2) {
    TempDir dir;
    testing_util::writeFile(dir.file("hosts"), "10.0.0.5 alpha\n");
    runInChild([&] {
        useFolder(dir);
        setenv("QRT_DHCP_ENV", "y", 1);
        EXPECT_EQ(isDhcpEnv_(), 1);
        ASSERT_NE(getHostNSEntByName("alpha", HOST_DHCP_REFRESH), nullptr);
        time_t start = std::time(nullptr);
        while (std::time(nullptr) == start) usleep(20000);
        logclass = LC_TRACE;
        const char* loadLine = "loadHostEntByName: Enter this routine, load hostent for host <alpha>";
        {
            Captured captured;
            ASSERT_NE(getHostNSEntByName("alpha", 0), nullptr);
            EXPECT_EQ(captured.text().find(loadLine), std::string::npos) << "options 0 never reload";
        }
        {
            Captured captured;
            ASSERT_NE(getHostNSEntByName("alpha", HOST_DHCP_REFRESH), nullptr);
            EXPECT_NE(captured.text().find(loadLine), std::string::npos) << "option 2 reloads";
        }
    });
    // Without DHCP support a day-old entry is still fresh.
    runInChild([&] {
        useFolder(dir);
        ASSERT_NE(getHostNSEntByName("alpha", HOST_DHCP_REFRESH), nullptr);
        time_t start = std::time(nullptr);
        while (std::time(nullptr) == start) usleep(20000);
        logclass = LC_TRACE;
        Captured captured;
        ASSERT_NE(getHostNSEntByName("alpha", HOST_DHCP_REFRESH), nullptr);
        EXPECT_EQ(captured.text().find("load hostent for host"), std::string::npos);
    });
}

TEST(HostCache, RefreshReloadsAndKeepsTheOldAddressOnFailure) {
    TempDir dir;
    testing_util::writeFile(dir.file("hosts"), "10.0.0.7 delta\n");
    runInChild([&] {
        useFolder(dir);
        setenv("QRT_HOST_CACHE_DISABLE", "y", 1);  // the file is read on every load
        ASSERT_NE(Gethostbyname_("delta"), nullptr);
        testing_util::writeFile(dir.file("hosts"), "10.0.0.8 delta\n");
        const in_addr reloaded = addressOf("10.0.0.8");
        char* address = refreshHostAddr_("delta");
        ASSERT_NE(address, nullptr);
        EXPECT_EQ(std::memcmp(address, &reloaded, 4), 0);
        testing_util::writeFile(dir.file("hosts"), "10.0.0.9 other\n");
        address = refreshHostAddr_("delta");
        ASSERT_NE(address, nullptr) << "a failed reload answers from the old entry";
        EXPECT_EQ(std::memcmp(address, &reloaded, 4), 0);
    });
}

TEST(HostCache, ReverseAnswerJoinsTheForwardEntry) {
    TempDir dir;
    // 10.0.0.9 names gamma.site, whose forward answer is gamma's line.
    testing_util::writeFile(dir.file("hosts"), "10.0.0.1 gamma\n10.0.0.9 gamma.site\n");
    runInChild([&] {
        useFolder(dir);
        setenv("QRT_HOST_CACHE_DISABLE", "y", 1);
        in_addr queried = addressOf("10.0.0.9");
        hostent* entry = Gethostbyaddr_(&queried, 4, AF_INET);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->h_name, "gamma");
        EXPECT_EQ(addressesOf(entry), (std::vector<std::string>{"10.0.0.1", "10.0.0.9"}));
        EXPECT_EQ(Gethostbyname_("gamma"), entry);
    });
}

// The system resolver's answer for localhost (the system's hosts file).
TEST(HostCache, FilteredResolverLookup) {
    const struct {
        const char* filter;
        std::vector<std::string> addresses;
        const char* line;
    } cases[] = {
        {nullptr, {"127.0.0.1"}, nullptr},
        {"10.*.*.*;127.*.*.*", {"127.0.0.1"},
         "filteredGetHostByName(): set IP address 127.0.0.1 for host localhost to match QRT_HOST_NET_FILTER"},
        {"10.*.*.*", {}, "filteredGetHostByName(): host localhost does not contain an IP to match QRT_HOST_NET_FILTER"},
    };
    for (const auto& c : cases) {
        runInChild([&] {
            unsetenv("QRT_HOST_NET_FILTER");
            if (c.filter) setenv("QRT_HOST_NET_FILTER", c.filter, 1);
            logclass = LC_COMM;
            Captured captured;
            hostent* entry = filteredGetHostByName("localhost");
            std::vector<std::string> addresses = addressesOf(entry);
            if (!c.filter && !addresses.empty()) addresses.resize(1);
            EXPECT_EQ(addresses, c.addresses) << (c.filter ? c.filter : "(none)");
            if (c.line) {
                EXPECT_NE(captured.text().find(c.line), std::string::npos) << captured.text();
            }
        });
    }
}

TEST(HostCache, AddressWithPortKeepsTheCachedName) {
    TempDir dir;
    testing_util::writeFile(dir.file("hosts"), "10.0.0.5 alpha\n");
    runInChild([&] {
        useFolder(dir);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr = addressOf("10.0.0.5");
        address.sin_port = htons(7000);
        hostent* named = getHostByAddrPort_(&address, nullptr, htons(7869));
        ASSERT_NE(named, nullptr);
        EXPECT_STREQ(named->h_name, "alpha:7000");
        EXPECT_STREQ(getHostByAddrPort_(&address, nullptr, htons(7000))->h_name, "alpha");
        servent record{};
        record.s_port = htons(7871);
        EXPECT_STREQ(getHostByAddrPort_(&address, &record, htons(7000))->h_name, "alpha:7871");
        named = getHostByAddrPort_(&address, nullptr, htons(7869));
        // The cache slot keeps the bare name: lookups by address and by
        // name still meet in one slot.
        hostent* byAddress = Gethostbyaddr_(&address.sin_addr, 4, AF_INET);
        ASSERT_NE(byAddress, nullptr);
        EXPECT_STREQ(byAddress->h_name, "alpha");
        EXPECT_EQ(Gethostbyname_("alpha"), byAddress);
        EXPECT_STREQ(sockAddrToString_(&address), "10.0.0.5:7000");
    });
}

TEST(HostCache, VirtualHostPortsAndNames) {
    const struct {
        const char* host;
        int id;
        int port;
        bool logged;
    } cases[] = {{"hostA:7869", 2, 7871, false}, {"hostA:7869", 0, 7869, false},
                 {"hostA:7869", 5, 7869, true},  {"hostA", 1, -1, false}};
    for (const auto& c : cases) {
        Captured captured;
        EXPECT_EQ(Getportbyhost_(c.host, c.id), c.port) << c.host << " " << c.id;
        EXPECT_EQ(captured.text().find("Getportbyhost_(): Invalid service ID 5") != std::string::npos, c.logged);
    }
    char name[] = "alpha.site.lan";
    char* cut = cutAtFirstDot_(name);
    ASSERT_NE(cut, nullptr);
    EXPECT_STREQ(name, "alpha");
    EXPECT_EQ(cut, name + 5);
    char plain[] = "alpha";
    EXPECT_EQ(cutAtFirstDot_(plain), nullptr);

    runInChild([] {
        setenv("VIRTUAL_HOSTNAME", "alpha:7000", 1);
        EXPECT_STREQ(getMyOfficialHostName_(), "alpha:7000");
    });
}

TEST(HostCache, VirtualClusterStartsTheHostsExtraDaemons) {
    TempDir dir;
    TempDir servers;
    const std::string argsFile = dir.file("args");
    ASSERT_EQ(symlink(ANKBASE_ARGS_RECORDER, servers.file("vdaemon").c_str()), 0);
    runInChild([&] {
        useFolder(dir);
        setenv("QRT_SERVERDIR", servers.path().c_str(), 1);
        setenv("QRT_MOX_PORT", "7869", 1);
        setenv("ANKBASE_ARGS_FILE", argsFile.c_str(), 1);
        const char* me = qs_getmyhostname2();
        ASSERT_NE(me, nullptr);
        const std::string host = me;
        testing_util::writeFile(dir.file("hostmap"), "otherhost 5\n" + host + " 2\n");
        char program[] = "vdaemon";
        char* argv[] = {program, nullptr};
        Captured captured;
        startVirtualClusterDaemons("vdaemon", argv, 1, 2);
        EXPECT_NE(captured.text().find("startVirtualClusterDaemons(): VIRTUAL <vdaemon> on virtualHost=<" + host +
                                       ":7869> running in virtualCluster"),
                  std::string::npos)
            << captured.text();
        EXPECT_STREQ(getMyOfficialHostName_(), (host + ":7869").c_str());
    });
    auto lines = [&] {
        if (!testing_util::fileExists(argsFile)) return 0L;
        std::string text = testing_util::readFile(argsFile);
        return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    };
    ASSERT_TRUE(testing_util::eventually([&] { return lines() == 2; }, 30000)) << lines();
    std::string recorded = testing_util::readFile(argsFile);
    EXPECT_NE(recorded.find(":7879\n"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find(":7889\n"), std::string::npos) << recorded;
    EXPECT_EQ(recorded.find(" -m"), std::string::npos) << "the given arguments come first, then -m";
    EXPECT_EQ(recorded.substr(0, 3), "-m ");
}

}  // namespace
