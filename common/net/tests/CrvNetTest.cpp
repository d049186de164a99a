// Network address and option-string utilities.
#include "common/net/crv_net.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A host entry made by hand with the given IPv4 addresses.
struct FakeHost {
    // The addresses are all stored before any pointer to them is taken, because push_back may
    // reallocate the vector and leave earlier pointers dangling. The closing null pointer ends
    // h_addr_list, as readers of a hostent expect.
    explicit FakeHost(std::initializer_list<const char*> addresses) {
        for (const char* a : addresses) {
            in_addr x;
            inet_pton(AF_INET, a, &x);
            storage.push_back(x);
        }
        for (in_addr& x : storage) pointers.push_back(reinterpret_cast<char*>(&x));
        pointers.push_back(nullptr);
        entry.h_name = const_cast<char*>("host");
        entry.h_aliases = nullptr;
        entry.h_addrtype = AF_INET;
        entry.h_length = 4;
        entry.h_addr_list = pointers.data();
    }
    // Reads through h_addr_list instead of storage, so the text shows the order as
    // crv_preferNetwork left it.
    std::string address(int i) const {
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, entry.h_addr_list[i], text, sizeof(text));
        return text;
    }
    std::vector<in_addr> storage;
    std::vector<char*> pointers;
    // The entry points into the two vectors above, so they must stay unchanged in size while it is
    // in use.
    hostent entry;
};

// The port is given in host order and stored in network order. The value initialization leaves the
// remaining fields zero.
sockaddr_in v4(const char* text, uint16_t port = 0) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, text, &a.sin_addr);
    return a;
}

sockaddr_in6 v6(const char* text, uint16_t port = 0) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(port);
    inet_pton(AF_INET6, text, &a.sin6_addr);
    return a;
}

// Both overloads only reinterpret the caller's object. A temporary such as sa(v6("::1")) works as
// a call argument because it lives until the full expression ends; the pointer must not be kept
// beyond that.
const sockaddr* sa(const sockaddr_in& a) { return reinterpret_cast<const sockaddr*>(&a); }
const sockaddr* sa(const sockaddr_in6& a) { return reinterpret_cast<const sockaddr*>(&a); }

// A list of numeric addresses (IPv4 and IPv6) with one canonical name on the
// given entry; freed with freeList.
addrinfo* makeList(const std::vector<std::string>& texts, size_t canonicalAt) {
    addrinfo* head = nullptr;
    addrinfo** tail = &head;
    for (size_t i = 0; i < texts.size(); ++i) {
        addrinfo* a = new addrinfo{};
        // Each entry gets a block of sockaddr_in6 size even for IPv4, so freeList can delete all
        // of them as one type.
        sockaddr_in6* storage = new sockaddr_in6{};
        // IPv4 is tried first, and a text that does not parse as such is taken for IPv6. The
        // family can be set through sin6_family in both cases because it lies at the same place in
        // both structures.
        if (inet_pton(AF_INET, texts[i].c_str(), &reinterpret_cast<sockaddr_in*>(storage)->sin_addr) == 1) {
            storage->sin6_family = AF_INET;
        } else {
            inet_pton(AF_INET6, texts[i].c_str(), &storage->sin6_addr);
            storage->sin6_family = AF_INET6;
        }
        a->ai_family = storage->sin6_family;
        a->ai_addr = reinterpret_cast<sockaddr*>(storage);
        // The name is allocated with strdup because freeList releases it with free.
        if (i == canonicalAt) a->ai_canonname = strdup("canon");
        *tail = a;
        // tail holds the address of the link to fill next, so entries keep the order of texts and
        // the first one needs no special case.
        tail = &a->ai_next;
    }
    return head;
}

std::vector<std::string> textsOf(const addrinfo* list) {
    std::vector<std::string> out;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        // INET6_ADDRSTRLEN has room for the longest numeric address of either family. This matters
        // because a text that does not fit comes back as null, from which no std::string may be
        // built.
        char text[INET6_ADDRSTRLEN];
        out.push_back(crv_sockaddrToString(a->ai_addr, text, sizeof(text)));
    }
    return out;
}

// Matches the allocations of makeList: free for the name (null is allowed), delete for address and
// entry. Lists from crv_getaddrinfo go to crv_freeaddrinfo instead. The walk follows the links as
// they stand, so it also works after a sort, provided each entry is still linked exactly once.
void freeList(addrinfo* list) {
    while (list) {
        // The link is read before its entry is deleted.
        addrinfo* next = list->ai_next;
        free(list->ai_canonname);
        delete reinterpret_cast<sockaddr_in6*>(list->ai_addr);
        delete list;
        list = next;
    }
}

TEST(CrvNetTest, SortByMaskMovesTheFirstAddressInsideEachMaskToTheFront) {
    const struct {
        const char* masks;
        std::vector<std::string> order;
        int moved;
    } cases[] = {
        {"10.2.0.0/16", {"10.2.0.1", "10.1.0.1", "192.168.1.1", "10.2.0.2"}, 1},
        {"192.168.1.0/24 10.2.0.0/16", {"10.2.0.1", "192.168.1.1", "10.1.0.1", "10.2.0.2"}, 1},
        {"10.1.0.1/32", {"10.1.0.1", "192.168.1.1", "10.2.0.1", "10.2.0.2"}, 0},  // already first
        {"172.16.0.0/12 bad/8 10.0.0.0/x", {"10.1.0.1", "192.168.1.1", "10.2.0.1", "10.2.0.2"}, 0},
        {"2001:db8::/32", {"10.1.0.1", "192.168.1.1", "10.2.0.1", "10.2.0.2"}, 0},
    };
    for (const auto& c : cases) {
        // The sort relinks the entries, so each row starts from a freshly built list.
        addrinfo* list = makeList({"10.1.0.1", "192.168.1.1", "10.2.0.1", "10.2.0.2"}, 0);
        // The head is passed by address because another entry may become the first one; list must
        // be read again after the call.
        EXPECT_EQ(crv_sortAddrByMask(&list, c.masks), c.moved) << c.masks;
        EXPECT_EQ(textsOf(list), c.order) << c.masks;
        freeList(list);
    }
    addrinfo* list = makeList({"10.1.0.1"}, 0);
    EXPECT_EQ(crv_sortAddrByMask(&list, nullptr), 0);
    freeList(list);
}

TEST(CrvNetTest, SortByFamilyIsStableAndMovesTheCanonicalNameToTheFront) {
    // IPv6 support is off here, so IPv4 is preferred whatever the flag says.
    crv_enableIPv6(0);
    for (int flag : {0, 1}) {
        // The name starts on 2001:db8::1, which ends up third, so it has to pass to 10.0.0.1.
        // Within each family the given order is kept.
        addrinfo* list = makeList({"2001:db8::1", "10.0.0.1", "2001:db8::2", "10.0.0.2"}, 0);
        crv_sortAddrByFamily(&list, flag);
        EXPECT_EQ(textsOf(list), (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "2001:db8::1", "2001:db8::2"}));
        ASSERT_NE(list->ai_canonname, nullptr);
        EXPECT_STREQ(list->ai_canonname, "canon");
        // Exactly one entry may carry the name afterwards. If two entries held the same pointer,
        // freeList would free it twice.
        int names = 0;
        for (addrinfo* a = list; a; a = a->ai_next) names += a->ai_canonname != nullptr;
        EXPECT_EQ(names, 1);
        freeList(list);
    }
}

}  // namespace

TEST(CrvNetTest, PreferredNetworkMovesTheMatchingAddressToTheFront) {
    FakeHost host({"172.16.0.5", "192.168.1.7"});
    EXPECT_EQ(CRV_PREFER_MOVED, crv_preferNetwork(&host.entry, "10.0.0.0/8 192.168.1.0/24"));
    EXPECT_EQ("192.168.1.7", host.address(0));
    EXPECT_EQ("172.16.0.5", host.address(1));
}

TEST(CrvNetTest, PreferredNetworkResultsWithoutAMatch) {
    FakeHost one({"172.16.0.5"});
    EXPECT_EQ(CRV_PREFER_SINGLE, crv_preferNetwork(&one.entry, "10.0.0.0/8"));
    EXPECT_EQ("172.16.0.5", one.address(0));
    FakeHost two({"172.16.0.5", "172.16.0.6"});
    EXPECT_EQ(CRV_PREFER_NONE, crv_preferNetwork(&two.entry, "10.0.0.0/8"));
    // A null network text gives its own result, whatever the number of addresses.
    EXPECT_EQ(CRV_PREFER_NO_LIST, crv_preferNetwork(&two.entry, nullptr));
    // An empty word ends the scan: the second network is never read.
    EXPECT_EQ(CRV_PREFER_NONE, crv_preferNetwork(&two.entry, "10.0.0.0/8  172.16.0.0/16"));
    EXPECT_EQ(CRV_PREFER_MOVED, crv_preferNetwork(&two.entry, "10.0.0.0/8 172.16.0.6/32"));
    EXPECT_EQ("172.16.0.6", two.address(0));
}

TEST(CrvNetTest, PreferredNetworkList) {
    FakeHost host({"10.1.2.3", "192.168.5.5"});
    crv_network networks[1];
    // A writable array is needed, since crv_parseNetwork cuts the word at the slash in place.
    char word[] = "192.168.0.0/16";
    ASSERT_EQ(0, crv_parseNetwork(word, &networks[0]));
    EXPECT_STREQ("192.168.0.0", word);  // cut at "/"
    EXPECT_EQ(16, networks[0].prefix);
    // The list only points to the networks array, which has to outlive it.
    crv_networkList list{1, networks};
    EXPECT_EQ(CRV_PREFER_MOVED, crv_preferNetworkList(&host.entry, &list));
    EXPECT_EQ("192.168.5.5", host.address(0));
    EXPECT_EQ(CRV_PREFER_NO_LIST, crv_preferNetworkList(&host.entry, nullptr));
}

TEST(CrvNetTest, NetworkWordsAndMembership) {
    EXPECT_EQ(0, crv_validateNetworks(nullptr));
    EXPECT_EQ(0, crv_validateNetworks("10.0.0.0/8 192.168.1.0/24"));
    EXPECT_EQ(-1, crv_validateNetworks("10.0.0.0"));
    EXPECT_EQ(-1, crv_validateNetworks("10.0.0/8"));
    EXPECT_EQ(-1, crv_validateNetworks("10.0.0.0/33"));
    EXPECT_EQ(-1, crv_validateNetworks(std::string(47, '1').c_str()));
    crv_network n;
    char noSlash[] = "10.0.0.0";
    EXPECT_EQ(-1, crv_parseNetwork(noSlash, &n));
    in_addr a, net;
    inet_pton(AF_INET, "192.168.1.77", &a);
    inet_pton(AF_INET, "192.168.1.0", &net);
    // The first 24 bits, 192.168.1, agree. With 32 bits the last octets 77 and 0 differ, and with
    // prefix 0 no bits are compared, so any address is inside.
    EXPECT_TRUE(crv_inNetwork(a, net, 24));
    EXPECT_FALSE(crv_inNetwork(a, net, 32));
    EXPECT_TRUE(crv_inNetwork(a, net, 0));
    inet_pton(AF_INET, "192.168.2.77", &a);
    EXPECT_FALSE(crv_inNetwork(a, net, 24));
    // A /22 covers six bits of the third octet. 1 is 00000001 and 2 is 00000010, so their top six
    // bits are equal, while the /24 above also compares the two bits that differ.
    EXPECT_TRUE(crv_inNetwork(a, net, 22));
}

TEST(CrvNetTest, HostLookupIntoTheCallersStorage) {
    hostent storage, *result = nullptr;
    char buffer[4096];
    // Starts at a value other than 0, so the check for 0 below shows that a successful call writes
    // it.
    int err = -1;
    ASSERT_EQ(0, crv_gethostbyname_r("localhost", &storage, buffer, sizeof(buffer), &result, &err, "127.0.0.0/8"));
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(0, err);
    EXPECT_EQ(AF_INET, result->h_addrtype);
    // An entry that does not fit: 11003 with ERANGE, so the caller may grow.
    char tiny[8];
    // Cleared first, so that the ERANGE checked below must come from this call.
    errno = 0;
    EXPECT_EQ(-1, crv_gethostbyname_r("localhost", &storage, tiny, sizeof(tiny), &result, &err, nullptr));
    EXPECT_EQ(11003, err);
    EXPECT_EQ(ERANGE, errno);
    // Names under "invalid" are reserved and do not resolve. The code depends on the resolver,
    // 11003 for not found or 11002 for a temporary failure, so the check below only asks for a
    // nonzero one.
    EXPECT_EQ(-1, crv_gethostbyname_r("no.such.host.invalid", &storage, buffer, sizeof(buffer), &result, &err,
                                      nullptr));
    EXPECT_NE(0, err);
    EXPECT_NE(nullptr, crv_gethostbynamePreferred("localhost", "127.0.0.0/8"));
    EXPECT_EQ(nullptr, crv_gethostbynamePreferred("no.such.host.invalid", nullptr));
}

TEST(CrvNetTest, OptionStrings) {
    const char* text = "SSL[CIPHER=AES256-SHA,VERIFY=1]";
    char value[64];
    ASSERT_EQ(0, crv_parseOptionString(text, nullptr, "CIPHER", value, sizeof(value)));
    EXPECT_STREQ("AES256-SHA", value);
    ASSERT_EQ(0, crv_parseOptionString(text, nullptr, "VERIFY", value, sizeof(value)));
    EXPECT_STREQ("1", value);
    // The old content shows that a name that is not there empties the buffer instead of leaving it
    // untouched.
    std::strcpy(value, "junk");
    EXPECT_EQ(0, crv_parseOptionString(text, nullptr, "CAFILE", value, sizeof(value)));
    EXPECT_STREQ("", value);
    // Without the closing bracket the result depends on how far the scan has to go. CAFILE is not
    // there, so the scan reaches the missing end and fails; CIPHER's value is closed by the comma
    // before that; VERIFY's value runs into the end.
    EXPECT_EQ(-1, crv_parseOptionString("SSL[CIPHER=AES256-SHA,VERIFY=1", nullptr, "CAFILE", value, sizeof(value)));
    EXPECT_EQ(0, crv_parseOptionString("SSL[CIPHER=AES256-SHA,VERIFY=1", nullptr, "CIPHER", value, sizeof(value)));
    EXPECT_EQ(-1, crv_parseOptionString("SSL[CIPHER=AES256-SHA,VERIFY=1", nullptr, "VERIFY", value, sizeof(value)));

    // Null text: empty value, 0. A wanted name needs a buffer.
    std::strcpy(value, "junk");
    EXPECT_EQ(0, crv_parseOptionString(nullptr, nullptr, "CIPHER", value, sizeof(value)));
    EXPECT_STREQ("", value);
    EXPECT_EQ(-1, crv_parseOptionString(text, nullptr, "CIPHER", nullptr, 10));
    EXPECT_EQ(-1, crv_parseOptionString(text, nullptr, "CIPHER", value, 0));
    // A value that does not fit with its NUL.
    char small[10];
    // AES256-SHA has 10 characters and needs 11 bytes with its NUL, so 10 bytes are one too few
    // and the 11 below fit exactly.
    EXPECT_EQ(-1, crv_parseOptionString(text, nullptr, "CIPHER", small, sizeof(small)));
    char exact[11];
    EXPECT_EQ(0, crv_parseOptionString(text, nullptr, "CIPHER", exact, sizeof(exact)));
    // No "[", a pair without "=".
    EXPECT_EQ(-1, crv_parseOptionString("SSL", nullptr, "CIPHER", value, sizeof(value)));
    // The malformed pair fails the call even though another name is wanted.
    EXPECT_EQ(-1, crv_parseOptionString("SSL[CIPHER]", nullptr, "X", value, sizeof(value)));
    EXPECT_EQ(0, crv_parseOptionString("SSL[]", nullptr, "X", value, sizeof(value)));
}

TEST(CrvNetTest, OptionStringsWithASpecification) {
    const char* allowed[] = {"CIPHER", "VERIFY", nullptr};
    crv_optionSpec spec{"SSL", allowed};
    char value[64];
    EXPECT_EQ(0, crv_parseOptionString("ssl[CIPHER=X]", &spec, "CIPHER", value, sizeof(value)));
    EXPECT_STREQ("X", value);
    EXPECT_EQ(-1, crv_parseOptionString("TLS[CIPHER=X]", &spec, "CIPHER", value, sizeof(value)));
    // The blank before the bracket counts as part of the type name, so it no longer equals SSL.
    EXPECT_EQ(-1, crv_parseOptionString("SSL [CIPHER=X]", &spec, "CIPHER", value, sizeof(value)));
    // OTHER is not in the allowed list and stands before the wanted pair, so the call fails
    // although CIPHER itself is allowed.
    EXPECT_EQ(-1, crv_parseOptionString("SSL[OTHER=1,CIPHER=X]", &spec, "CIPHER", value, sizeof(value)));
    // Without a wanted name the call only checks the text against the specification, and no value
    // buffer is needed.
    EXPECT_EQ(0, crv_parseOptionString("SSL[CIPHER=X,VERIFY=1]", &spec, nullptr, nullptr, 0));
}

// Fault mend: option names were compared over the shorter name's length.
TEST(CrvNetTest, OptionNamesAreComparedWhole) {
    char value[64];
    // CIPHERS comes first and begins with the wanted name, so a comparison over six letters would
    // return A.
    ASSERT_EQ(0, crv_parseOptionString("SSL[CIPHERS=A,CIPHER=B]", nullptr, "CIPHER", value, sizeof(value)));
    EXPECT_STREQ("B", value);
    ASSERT_EQ(0, crv_parseOptionString("SSL[CIPHER=A]", nullptr, "CIPHERS", value, sizeof(value)));
    EXPECT_STREQ("", value);
    ASSERT_EQ(0, crv_parseOptionString("SSL[CA=1,CAFILE=f]", nullptr, "CAFILE", value, sizeof(value)));
    EXPECT_STREQ("f", value);
    const char* allowed[] = {"CIPHER", nullptr};
    crv_optionSpec spec{"SSL", allowed};
    // The specification's names are compared whole too: neither the longer CIPHERS nor the shorter
    // CIPH passes for CIPHER.
    EXPECT_EQ(-1, crv_parseOptionString("SSL[CIPHERS=A]", &spec, "CIPHER", value, sizeof(value)));
    EXPECT_EQ(-1, crv_parseOptionString("SSL[CIPH=A]", &spec, "CIPHER", value, sizeof(value)));
}

TEST(CrvNetTest, HostLists) {
    crv_hostList result;
    ASSERT_EQ(0, crv_parseHostList("{a,b}h1{c}", "h1", &result));
    EXPECT_EQ(CRV_HOSTLIST_LIST, result.type);
    EXPECT_STREQ("c", result.list);
    // No entry is named h2, so the unnamed list at the start is used. The type is the same as for
    // a named match, so it does not tell the two apart.
    ASSERT_EQ(0, crv_parseHostList("{a,b}h1{c}", "h2", &result));
    EXPECT_EQ(CRV_HOSTLIST_LIST, result.type);
    EXPECT_STREQ("a,b", result.list);
    ASSERT_EQ(0, crv_parseHostList("none", "h1", &result));
    EXPECT_EQ(CRV_HOSTLIST_NONE, result.type);
    ASSERT_EQ(0, crv_parseHostList("Host", "h1", &result));
    EXPECT_EQ(CRV_HOSTLIST_HOST, result.type);
    EXPECT_EQ(-1, crv_parseHostList(nullptr, "h1", &result));
    EXPECT_EQ(-1, crv_parseHostList("h1{c}", "h2", &result));  // no match, no default
    EXPECT_EQ(-1, crv_parseHostList("{a}{c}", "h1", &result));  // an empty entry name
    EXPECT_EQ(-1, crv_parseHostList("{a}h1{c", "h1", &result));  // a missing "}"
    EXPECT_EQ(-1, crv_parseHostList("h1{}", "h1", &result));     // an empty list
    // The list buffer holds CRV_HOSTLIST_SIZE, 1024, bytes including the NUL. A list of 1024
    // characters is therefore refused, and the 1023 below are the longest that fit.
    EXPECT_EQ(-1, crv_parseHostList(("h1{" + std::string(1024, 'x') + "}").c_str(), "h1", &result));
    ASSERT_EQ(0, crv_parseHostList(("h1{" + std::string(1023, 'x') + "}").c_str(), "h1", &result));
    EXPECT_EQ(1023u, std::strlen(result.list));
    ASSERT_EQ(0, crv_parseHostList("h1{c}h2{d}", "h2", &result));
    EXPECT_STREQ("d", result.list);
}

// Fault mend: entry names were compared over the shorter name's length, so
// the entry node1 matched the host node10.
TEST(CrvNetTest, HostListNamesAreComparedWhole) {
    crv_hostList result;
    ASSERT_EQ(0, crv_parseHostList("{dflt}node1{a}", "node10", &result));
    EXPECT_STREQ("dflt", result.list);
    ASSERT_EQ(0, crv_parseHostList("{dflt}node10{a}", "node1", &result));
    EXPECT_STREQ("dflt", result.list);
    // The entry with the shorter name stands first and must be passed over to reach b.
    ASSERT_EQ(0, crv_parseHostList("node1{a}node10{b}", "node10", &result));
    EXPECT_STREQ("b", result.list);
    EXPECT_EQ(-1, crv_parseHostList("node1{a}", "node10", &result));
}

TEST(CrvNetTest, SocketAddressTests) {
    sockaddr_in any = v4("0.0.0.0"), loop = v4("127.0.0.1"), other = v4("10.1.1.1");
    sockaddr_in6 any6 = v6("::"), loop6 = v6("::1"), mappedLoop = v6("::ffff:127.0.0.1");
    EXPECT_EQ(1, crv_sockaddrIsSpecial(sa(any), CRV_SPECIAL_ANY));
    EXPECT_EQ(0, crv_sockaddrIsSpecial(sa(loop), CRV_SPECIAL_ANY));
    EXPECT_EQ(1, crv_sockaddrIsSpecial(sa(loop), CRV_SPECIAL_LOOPBACK));
    EXPECT_EQ(1, crv_sockaddrIsSpecial(sa(any6), CRV_SPECIAL_ANY));
    EXPECT_EQ(1, crv_sockaddrIsSpecial(sa(loop6), CRV_SPECIAL_LOOPBACK));
    EXPECT_EQ(1, crv_sockaddrIsSpecial(sa(mappedLoop), CRV_SPECIAL_LOOPBACK));
    EXPECT_EQ(0, crv_sockaddrIsSpecial(sa(other), CRV_SPECIAL_LOOPBACK));
    EXPECT_EQ(-1, crv_sockaddrIsSpecial(nullptr, CRV_SPECIAL_ANY));

    sockaddr_in set = other;
    ASSERT_EQ(0, crv_sockaddrSetSpecial(reinterpret_cast<sockaddr*>(&set), CRV_SPECIAL_LOOPBACK));
    EXPECT_EQ(0, crv_sockaddrCompare(sa(set), sa(loop)));
    EXPECT_EQ(1, crv_sockaddrCompare(sa(other), sa(loop)));
    // Different families count as unequal, result 1, and not as an error. The port comparison
    // below differs: there it gives -1.
    EXPECT_EQ(1, crv_sockaddrCompare(sa(loop), sa(loop6)));
    EXPECT_EQ(0, crv_sockaddrCompareMapped(sa(loop), sa(mappedLoop)));
    EXPECT_EQ(0, crv_sockaddrCompareMapped(sa(mappedLoop), sa(loop)));
    EXPECT_EQ(1, crv_sockaddrCompareMapped(sa(other), sa(mappedLoop)));

    // p1 and p2 share only the port, p1 and p3 only the address, which shows that the address
    // plays no part in comparing ports.
    sockaddr_in p1 = v4("1.2.3.4", 80), p2 = v4("5.6.7.8", 80), p3 = v4("1.2.3.4", 81);
    EXPECT_EQ(0, crv_sockaddrComparePorts(sa(p1), sa(p2)));
    EXPECT_EQ(1, crv_sockaddrComparePorts(sa(p1), sa(p3)));
    EXPECT_EQ(-1, crv_sockaddrComparePorts(sa(p1), sa(loop6)));
    // Ports are passed and returned in network byte order without conversion, so callers apply
    // htons and ntohs themselves. On a little-endian machine port 80 reads as 20480 here.
    EXPECT_EQ(htons(80), crv_sockaddrGetPort(sa(p1)));
    EXPECT_EQ(-1, crv_sockaddrSetPort(reinterpret_cast<sockaddr*>(&p1), -1));
    ASSERT_EQ(0, crv_sockaddrSetPort(reinterpret_cast<sockaddr*>(&p1), htons(99)));
    EXPECT_EQ(99, ntohs(p1.sin_port));

    char text[64];
    EXPECT_STREQ("10.1.1.1", crv_sockaddrToString(sa(other), text, sizeof(text)));
    EXPECT_EQ(nullptr, crv_sockaddrToString(sa(other), text, 4));
    EXPECT_EQ(16, crv_sockaddrLength(sa(other)));
    EXPECT_EQ(28, crv_sockaddrLength(sa(loop6)));
    sockaddr_in unix_{};
    unix_.sin_family = AF_UNIX;
    EXPECT_EQ(-1, crv_sockaddrLength(sa(unix_)));
    EXPECT_EQ(-1, crv_sockaddrLength(nullptr));
}

TEST(CrvNetTest, TextsAndIPv6Switch) {
    EXPECT_TRUE(crv_isIPv4Text("10.0.0.1"));
    EXPECT_FALSE(crv_isIPv4Text("::1"));
    EXPECT_TRUE(crv_isIPv6Text("::1"));
    EXPECT_FALSE(crv_isIPv6Text("host"));
    // A sockaddr_in6 has room for either family, as crv_stringToSockaddr requires, even when the
    // text is IPv4.
    sockaddr_in6 out{};
    ASSERT_EQ(0, crv_stringToSockaddr(reinterpret_cast<sockaddr*>(&out), "10.0.0.1"));
    EXPECT_EQ(AF_INET, out.sin6_family);
    crv_enableIPv6(0);
    EXPECT_EQ(-1, crv_stringToSockaddr(reinterpret_cast<sockaddr*>(&out), "::1"));
    EXPECT_EQ(0, crv_isIPv6Usable());  // not probed while IPv6 is off
    addrinfo* list = nullptr;
    // AF_INET6 is asked for while IPv6 is off, so the look-up still succeeds but with IPv4 entries
    // only.
    ASSERT_EQ(0, crv_getaddrinfo("localhost", 80, 0, AF_INET6, SOCK_STREAM, &list));
    for (addrinfo* a = list; a; a = a->ai_next) EXPECT_EQ(AF_INET, a->ai_family);
    crv_freeaddrinfo(list);
    crv_enableIPv6(1);
    ASSERT_EQ(0, crv_stringToSockaddr(reinterpret_cast<sockaddr*>(&out), "::1"));
    EXPECT_EQ(AF_INET6, out.sin6_family);
    int usable = crv_isIPv6Usable();
    // Whether the local host has a usable IPv6 address depends on the machine, so both answers are
    // accepted.
    EXPECT_TRUE(usable == 0 || usable == 1);
    // The switch outlasts this test, so it is set back to off for whatever runs next.
    crv_enableIPv6(0);
    EXPECT_EQ(1, crv_isIPv4Available());
}

TEST(CrvNetTest, IPv6AddressKinds) {
    EXPECT_TRUE(crv_isV4Mapped(sa(v6("::ffff:10.0.0.1"))));
    EXPECT_FALSE(crv_isV4Mapped(sa(v6("::1"))));
    EXPECT_FALSE(crv_isV4Mapped(sa(v4("10.0.0.1"))));
    EXPECT_TRUE(crv_isMulticast(sa(v6("ff02::1"))));
    EXPECT_TRUE(crv_isLinkLocal(sa(v6("fe80::1"))));
    // Link-local is fe80::/10, so it reaches up to febf; fec0 is where the site-local range
    // starts.
    EXPECT_TRUE(crv_isLinkLocal(sa(v6("febf::1"))));
    EXPECT_FALSE(crv_isLinkLocal(sa(v6("fec0::1"))));
    EXPECT_TRUE(crv_isSiteLocal(sa(v6("fec0::1"))));
    EXPECT_TRUE(crv_isV4Compatible(sa(v6("::10.0.0.1"))));
    // The unspecified and loopback addresses also have 96 leading zero bits, yet they do not count
    // as IPv4-compatible.
    EXPECT_FALSE(crv_isV4Compatible(sa(v6("::"))));
    EXPECT_FALSE(crv_isV4Compatible(sa(v6("::1"))));
    EXPECT_FALSE(crv_isMulticast(nullptr));
}

TEST(CrvNetTest, MappedAddressesRoundTrip) {
    sockaddr_in a = v4("192.0.2.9", 4242);
    sockaddr* mapped = crv_v4ToMapped(sa(a));
    ASSERT_NE(nullptr, mapped);
    EXPECT_TRUE(crv_isV4Mapped(mapped));
    EXPECT_EQ(0, crv_sockaddrCompareMapped(mapped, sa(a)));
    sockaddr* back = crv_mappedToV4(mapped);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(0, crv_sockaddrCompare(back, sa(a)));
    EXPECT_EQ(0, crv_sockaddrComparePorts(back, sa(a)));
    // mapped must still hold an IPv6 address after crv_mappedToV4 has run, so the two helpers
    // cannot share one result area within a thread.
    EXPECT_EQ(nullptr, crv_v4ToMapped(mapped));
    EXPECT_EQ(nullptr, crv_mappedToV4(sa(a)));
}

// Fault mend: the mapped-address helpers shared one process-wide result
// area that another thread overwrote.
TEST(CrvNetTest, MappedAddressResultsArePerThread) {
    sockaddr_in mine = v4("10.0.0.1");
    sockaddr* result = crv_v4ToMapped(sa(mine));
    std::thread other([] {
        sockaddr_in theirs = v4("10.9.9.9");
        // These calls overwrite only the other thread's result; the one kept in result belongs to
        // the main thread.
        for (int i = 0; i < 1000; ++i) crv_v4ToMapped(sa(theirs));
        sockaddr_in6 m = v6("::ffff:10.9.9.9");
        for (int i = 0; i < 1000; ++i) crv_mappedToV4(sa(m));
    });
    // Joining first makes sure that all of the other thread's calls are done before the result is
    // checked.
    other.join();
    EXPECT_EQ(0, crv_sockaddrCompareMapped(result, sa(mine)));
    // The second half checks the opposite direction the same way, since crv_mappedToV4 keeps a
    // result of its own.
    sockaddr_in6 m = v6("::ffff:10.0.0.1");
    sockaddr* back = crv_mappedToV4(sa(m));
    std::thread again([] {
        sockaddr_in6 n = v6("::ffff:10.8.8.8");
        crv_mappedToV4(sa(n));
    });
    again.join();
    EXPECT_EQ(0, crv_sockaddrCompare(back, sa(mine)));
}
