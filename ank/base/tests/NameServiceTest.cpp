/*
 * Checks name lookups through a hosts file, the in-memory cache and the system resolver, in both
 * directions between names and addresses. Tests that depend on settings run in a child process,
 * where configure sets the environment, loads it with initenv_ and then installs a log collector.
 * That order matters, because settings must be in place before they are loaded, and start-up
 * messages must not be counted. Lookups go through lookUp, which turns the resolver's list into
 * plain strings. Whether an answer came from the cache is judged by counting log lines, which
 * needs the matching debug mask to be set first.
 */
#include "ank/base/tests/InChild.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/ns/ns_internal.h"
#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using ankbase_test::runInChild;
using testing_util::TempDir;
using testing_util::writeFile;

namespace {

// The lines cover a trailing comment, an alias, a tab, a range that gives four names to one
// address, one name on two lines, a name with a domain, and an address that does not parse. The
// expected answers in the tests depend on their exact order and spelling.
const char kHosts[] =
    "# the cluster's hosts\n"
    "10.0.0.5 head head-alias   # the head node\n"
    "10.0.0.9\tnode[1-4]\n"
    "\n"
    "10.0.0.7 twice\n"
    "10.0.0.8 other twice\n"
    "10.0.0.12 averylongname\n"
    "10.0.0.13 web1.site\n"
    "not-an-address bad\n";

// Global because the log callback is a plain function that receives no context pointer.
std::vector<std::string> nameServiceTestG_lines;
void nameServiceTestCollect(int, const char* text) { nameServiceTestG_lines.push_back(text); }

// Counts lines, not occurrences: a line holding the fragment twice still adds 1.
int countLines(const std::string& fragment) {
    int n = 0;
    for (const std::string& line : nameServiceTestG_lines) n += line.find(fragment) != std::string::npos;
    return n;
}

// Keeps the list's order, which the tests compare, and reads each address as IPv4. A null list
// gives an empty vector.
std::vector<std::string> addressesOf(const addrinfo* list) {
    std::vector<std::string> out;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        char text[INET6_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof(text));
        out.push_back(text);
    }
    return out;
}

struct Answer {
    std::vector<std::string> addresses;
    std::string canonical;
};

// Copies the addresses and the canonical name out before the list is freed, so the answer stays
// valid on its own. Only the first entry's canonical name is looked at. A failed lookup gives an
// Answer with both parts empty.
Answer lookUp(const char* name) {
    Answer answer;
    addrinfo* list = ns_getAddrinfoByName_(name);
    answer.addresses = addressesOf(list);
    if (list && list->ai_canonname) answer.canonical = list->ai_canonname;
    ns_freeAddrList_(list);
    return answer;
}

sockaddr_in ipv4(const char* text) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, text, &a.sin_addr);
    return a;
}

// Environment of the configuration: the hosts file in a temporary ANK_CONFDIR.
void configure(const TempDir& dir, const std::vector<std::pair<const char*, const char*>>& more = {}) {
    // Optional settings are removed first and those in more are added afterwards, so values from
    // the surrounding environment cannot leak into a test, while the ones it asks for survive.
    setenv("ANK_CONFDIR", dir.path().c_str(), 1);
    for (const char* name : {"ANK_HOST_CACHE_DISABLE", "ANK_HOST_CACHE_PTTL", "ANK_HOST_CACHE_NTTL",
                             "ANK_STRIP_DOMAIN", "ANK_DHCP_ENV", "VIRTUAL_HOSTNAME", "ANK_ENABLE_SUPPORT_IPV6"})
        unsetenv(name);
    for (const auto& m : more) setenv(m.first, m.second, 1);
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    nameServiceTestG_lines.clear();
    ns_setLogFunc_(nameServiceTestCollect);
}

TEST(NameService, HostsFileAnswersFromThePreloadedCache) {
    TempDir dir;
    writeFile(dir.file("hosts"), kHosts);
    runInChild([&] {
        configure(dir, {{"VIRTUAL_HOSTNAME", "virt-host"}});
        // With the preloaded cache, a name from a range is its own canonical name, so node3
        // answers node3. Names match whatever their case, an alias leads to the first name on its
        // line, and a name on two lines collects both addresses in file order.
        const struct {
            const char* name;
            std::vector<std::string> addresses;
            const char* canonical;
        } cases[] = {
            {"head", {"10.0.0.5"}, "head"},
            {"head-alias", {"10.0.0.5"}, "head"},
            {"HEAD", {"10.0.0.5"}, "head"},
            {"node3", {"10.0.0.9"}, "node3"},
            {"node4", {"10.0.0.9"}, "node4"},
            {"twice", {"10.0.0.7", "10.0.0.8"}, "twice"},
            {"web1", {"10.0.0.13"}, "web1.site"},  // the cached full name answers its first label
        };
        for (const auto& c : cases) {
            Answer answer = lookUp(c.name);
            EXPECT_EQ(answer.addresses, c.addresses) << c.name;
            EXPECT_EQ(answer.canonical, c.canonical) << c.name;
        }
        EXPECT_EQ(ns_isHostKnown_("bad"), 0) << "a line whose address does not parse gives nothing";

        char name[64];
        sockaddr_in head = ipv4("10.0.0.5");
        ASSERT_NE(ns_getHostNameBySockaddr_(reinterpret_cast<sockaddr*>(&head), name, sizeof(name)), nullptr);
        EXPECT_STREQ(name, "head");
        sockaddr_in loopback = ipv4("127.0.0.1");
        ASSERT_NE(ns_getHostNameBySockaddr_(reinterpret_cast<sockaddr*>(&loopback), name, sizeof(name)), nullptr);
        EXPECT_STREQ(name, "virt-host") << "the local name, not a reverse lookup";

        // Eight bytes hold seven characters and the terminator, so averylongname is cut to averylo
        // and the call still succeeds. An empty name or a buffer of size zero gives null instead.
        char small[8];
        ASSERT_NE(ns_getHostNameByName_("averylongname", small, sizeof(small)), nullptr);
        EXPECT_STREQ(small, "averylo");
        EXPECT_EQ(ns_getHostNameByName_("", small, sizeof(small)), nullptr);
        EXPECT_EQ(ns_getHostNameByName_("head", small, 0), nullptr);
    });
}

TEST(NameService, DisabledCacheReadsTheFileOnEachLookup) {
    TempDir dir;
    writeFile(dir.file("hosts"), kHosts);
    runInChild([&] {
        configure(dir, {{"ANK_HOST_CACHE_DISABLE", "yes"}});
        // Without the cache, the canonical name is the official name of the matching line. For
        // node[1-4] that is node1, even when node3 was asked for.
        Answer node = lookUp("node3");
        EXPECT_EQ(node.addresses, std::vector<std::string>{"10.0.0.9"});
        EXPECT_EQ(node.canonical, "node1") << "the first name of the line's range";
        // Both lines; the one whose official name matches comes first.
        Answer both = lookUp("twice");
        EXPECT_EQ(both.addresses, (std::vector<std::string>{"10.0.0.7", "10.0.0.8"}));
        Answer alias = lookUp("head-alias");
        EXPECT_EQ(alias.canonical, "head");
        // A file changed after the start is seen at once.
        writeFile(dir.file("hosts"), "10.0.0.99 head\n");
        EXPECT_EQ(lookUp("head").addresses, std::vector<std::string>{"10.0.0.99"});
    });
}

TEST(NameService, StripDomainNormalisesNamesBeforeTheyAreQueriedAndCached) {
    TempDir dir;
    runInChild([&] {
        configure(dir, {{"ANK_STRIP_DOMAIN", ":example.com:other.org"}});
        // The lines counted below are written at trace level, so the mask must be set before the
        // lookups.
        ns_setDebugMask_(LC_TRACE);
        // The suffix is compared without regard to case, removed, and the rest put in lower case.
        // The result is heap memory that the caller releases with free.
        char* unified = unifyOfficialName("HostA.Example.COM");
        EXPECT_STREQ(unified, "hosta");
        std::free(unified);
        unified = unifyOfficialName("example.com");
        EXPECT_STREQ(unified, "example.com") << "a name no longer than the suffix stays";
        std::free(unified);

        Answer answer = lookUp("LocalHost.Example.COM");
        EXPECT_FALSE(answer.addresses.empty());
        EXPECT_EQ(answer.canonical, "localhost");
        // The two messages show where the name changes: entry still logs it as typed, while the
        // cache stores it under the normalised name.
        EXPECT_EQ(countLines("putAiInNameCache: host localhost is added to namecache"), 1);
        EXPECT_EQ(countLines("ns_getAddrinfoByNameEx_: entering...for LocalHost.Example.COM"), 1);
        // Cleared so that the count below covers the second lookup alone.
        nameServiceTestG_lines.clear();
        lookUp("localhost");
        EXPECT_EQ(countLines("is added to namecache"), 0) << "the second lookup is answered from the cache";
    });
}

TEST(NameService, AddressKeysSeparateIPv6AndJoinMappedIPv4) {
    sockaddr_in6 a{}, b{}, mapped{};
    a.sin6_family = b.sin6_family = mapped.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "2001:db8::1", &a.sin6_addr);
    inet_pton(AF_INET6, "2001:db8::2", &b.sin6_addr);
    inet_pton(AF_INET6, "::ffff:10.1.2.3", &mapped.sin6_addr);
    sockaddr_in v4 = ipv4("10.1.2.3");
    std::string keyA = nsAddressKey_(reinterpret_cast<sockaddr*>(&a));
    std::string keyB = nsAddressKey_(reinterpret_cast<sockaddr*>(&b));
    EXPECT_NE(keyA, keyB);
    EXPECT_EQ(keyA.rfind("_ADDR_=", 0), 0u);
    EXPECT_EQ(nsAddressKey_(reinterpret_cast<sockaddr*>(&mapped)), nsAddressKey_(reinterpret_cast<sockaddr*>(&v4)));
    uint32_t word;
    std::memcpy(&word, &v4.sin_addr, 4);
    EXPECT_EQ(nsAddressKey_(reinterpret_cast<sockaddr*>(&v4)), "_ADDR_=" + std::to_string(word));
    // A family other than the two internet ones has no key, shown by an empty string.
    sockaddr other{};
    other.sa_family = AF_UNIX;
    EXPECT_EQ(nsAddressKey_(&other), "");
}

TEST(NameService, AFailedLookupIsRepeatedOnlyAfterTheNegativeTtl) {
    TempDir dir;
    runInChild([&] {
        configure(dir, {{"ANK_HOST_CACHE_NTTL", "1"}});
        ns_setDebugMask_(LC_COMM);
        // Two lookups within one second of the clock: one query.
        std::string name;
        bool sameSecond = false;
        // The TTL is one second, so a clock tick between the two lookups could let the second one
        // query again. The pair is repeated until both fall in the same second. Each attempt uses
        // a new name, since an earlier one may already be cached as failed, and clears the log.
        for (int attempt = 0; attempt < 20 && !sameSecond; ++attempt) {
            name = "no-such-host-95-" + std::to_string(attempt) + ".invalid";
            nameServiceTestG_lines.clear();
            time_t before = std::time(nullptr);
            EXPECT_EQ(lookUp(name.c_str()).addresses.size(), 0u);
            EXPECT_EQ(lookUp(name.c_str()).addresses.size(), 0u);
            sameSecond = std::time(nullptr) == before;
        }
        ASSERT_TRUE(sameSecond);
        const std::string failed = "getAi: failed to get address for host " + name;
        EXPECT_EQ(countLines(failed), 1);
        EXPECT_NE(ns_getLastError_(), 0) << "the cached answer keeps its error";
        // Two seconds are longer than the TTL of 1, so the cached failure has run out and the next
        // lookup logs a second one.
        sleep(2);
        lookUp(name.c_str());
        EXPECT_EQ(countLines(failed), 2);
    });
}

// Text without a leading number and negative values leave 86400 in force. For 30s the leading
// digits are used, giving 30, and 0 is accepted as a real value.
TEST(NameService, PositiveTtlTakesOnlyNonNegativeNumbers) {
    const struct {
        const char* value;
        const char* logged;
    } cases[] = {{"abc", "hostCachePttl = <86400>"}, {"-5", "hostCachePttl = <86400>"}, {"30s", "hostCachePttl = <30>"},
                 {"0", "hostCachePttl = <0>"}};
    for (const auto& c : cases) {
        TempDir dir;
        // Each value gets its own child, so settings and cache contents from one round do not
        // reach the next.
        runInChild([&] {
            configure(dir, {{"ANK_HOST_CACHE_PTTL", c.value}});
            ns_setDebugMask_(LC_TRACE);
            ns_logIPv6Options();
            EXPECT_EQ(countLines(c.logged), 1) << c.value;
            EXPECT_EQ(countLines("hostCacheNttl = <20>"), 1);
            // With a TTL of 0 neither of the two lookups may store its answer.
            if (std::string(c.value) == "0") {
                nameServiceTestG_lines.clear();
                lookUp("localhost");
                lookUp("localhost");
                EXPECT_EQ(countLines("is added to namecache"), 0) << "nothing is cached";
            }
        });
    }
}

}  // namespace
