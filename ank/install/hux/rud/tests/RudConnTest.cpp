// Settings, handles, the master search and the request exchange, against
// the fake daemon as a real process on loopback.
#include "ank/install/hux/rud/tests/RudClientFixture.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "testing/TestCertificates.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdlib>
#include <map>
#include <memory>

extern "C" size_t g_refusedAllocations;
int rudReadSettings_(const char* path, RudConnSettings* settings);

using testing_util::RudkdFake;
using testing_util::ScopedEnv;
using testing_util::TempDir;

namespace {

const char* const kKeys[] = {"ANK_MASTER_LIST",        "ANK_KD_PORT",          "ANK_CONNECT_TIMEOUT",
                             "ANK_READ_TIMEOUT",       "ANK_KD_TS_PORT",       "ANK_TRANSPORT_SECURITY",
                             "ANK_CLIENT_TS_PARAMS",   "ANK_MASTER_LIST_WEX",  "ANK_CONFDIR"};

// Every key of the client unset, ank.conf written into a folder named by
// ANK_ENVDIR, then the case's variables set.
struct ConfScope {
    TempDir dir;
    std::vector<std::unique_ptr<ScopedEnv>> env;
    ConfScope(const std::string& conf, const std::map<std::string, std::string>& variables) {
        for (const char* key : kKeys) env.emplace_back(new ScopedEnv(key, nullptr));
        testing_util::writeFile(dir.file("ank.conf"), conf);
        env.emplace_back(new ScopedEnv("ANK_ENVDIR", dir.path().c_str()));
        for (const auto& variable : variables)
            env.emplace_back(new ScopedEnv(variable.first, variable.second.c_str()));
    }
};

std::string unameBody(const char* cluster) {
    return rud_test::bodyHex([&](XDR* xdrs, PacketHeader* h) {
        rud_uname_t record{const_cast<char*>(cluster), const_cast<char*>("ver"), 1.5f, 0};
        rud_uname_t* pointer = &record;
        return xdr_rud_uname_(xdrs, &pointer, h) != 0;
    });
}

struct RudConnTestHandleCloser {
    void operator()(RudHandle* handle) const { rud_close(handle); }
};
using RudConnTestHandle = std::unique_ptr<RudHandle, RudConnTestHandleCloser>;

}  // namespace

TEST(RudSettings, TheEnvironmentOverridesTheFileAndBadValuesGive42) {
    struct Case {
        const char* name;
        std::string conf;
        std::map<std::string, std::string> env;
        int error;  // 0: read
        std::string master;
        int port, connect, read, ssl;
    } cases[] = {
        {"defaults", "ANK_MASTER_LIST=\"  m1 m2 \"\nANK_KD_PORT=7000\n", {}, 0, "m1 m2", 7000, 5, 60, 0},
        {"environment first", "ANK_MASTER_LIST=m1\nANK_KD_PORT=7000\n", {{"ANK_KD_PORT", "7100"}}, 0, "m1", 7100, 5,
         60, 0},
        {"wex list as fallback", "ANK_MASTER_LIST_WEX=w1\nANK_KD_PORT=7000\n", {}, 0, "w1", 7000, 5, 60, 0},
        {"blank master list", "ANK_KD_PORT=7000\n", {{"ANK_MASTER_LIST", "   "}}, 42, "", 0, 0, 0, 0},
        {"no master list", "ANK_KD_PORT=7000\n", {}, 42, "", 0, 0, 0, 0},
        {"no port", "ANK_MASTER_LIST=m1\n", {}, 42, "", 0, 0, 0, 0},
        {"port 0", "ANK_MASTER_LIST=m1\nANK_KD_PORT=0\n", {}, 42, "", 0, 0, 0, 0},
        {"connect time-out 0 kept", "ANK_MASTER_LIST=m1\nANK_KD_PORT=7000\nANK_CONNECT_TIMEOUT=0\n", {}, 0, "m1",
         7000, 0, 60, 0},
        {"negative times are defaults", "ANK_MASTER_LIST=m1\nANK_KD_PORT=7000\n",
         {{"ANK_CONNECT_TIMEOUT", "-1"}, {"ANK_READ_TIMEOUT", "-3"}}, 0, "m1", 7000, 5, 60, 0},
        {"ssl in any case uses the ts port",
         "ANK_MASTER_LIST=m1\nANK_KD_PORT=7000\nANK_TRANSPORT_SECURITY=sSl\nANK_KD_TS_PORT=7443\n", {}, 0, "m1", 7443,
         5, 60, 1},
        {"tls is refused", "ANK_MASTER_LIST=m1\nANK_KD_PORT=7000\nANK_KD_TS_PORT=7443\n",
         {{"ANK_TRANSPORT_SECURITY", "tls"}}, 42, "", 0, 0, 0, 0},
        {"ssl without a ts port", "ANK_MASTER_LIST=m1\nANK_KD_PORT=7000\nANK_TRANSPORT_SECURITY=SSL\n", {}, 42, "", 0,
         0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfScope scope(c.conf, c.env);
        RudConnSettings settings{};
        rud_errno = 0;
        const int result = rudReadSettings_(nullptr, &settings);
        if (c.error) {
            EXPECT_EQ(-1, result);
            EXPECT_EQ(c.error, rud_errno);
            EXPECT_EQ(nullptr, settings.masterList);
            continue;
        }
        ASSERT_EQ(0, result) << rud_errno;
        EXPECT_EQ(c.master, settings.masterList);
        EXPECT_EQ(c.port, settings.port);
        EXPECT_EQ(c.connect, settings.connectTimeout);
        EXPECT_EQ(c.read, settings.readTimeout);
        EXPECT_EQ(c.ssl, settings.ssl);
        std::free(settings.masterList);
        std::free(settings.tsParams);
    }
}

TEST(RudSettings, OneParameterComesFromTheEnvironmentOrTheFileOrIsMissing) {
    ConfScope scope("ANK_SEC_PLUGIN=from_file\nANK_LIBDIR=/lib/x\n", {{"ANK_LIBDIR", "/from/env"}});
    char* value = rud_getconfparam("ANK_SEC_PLUGIN", nullptr);
    ASSERT_NE(nullptr, value);
    EXPECT_STREQ("from_file", value);
    rud_free_string(&value);
    EXPECT_EQ(nullptr, value);
    value = rud_getconfparam("ANK_LIBDIR", nullptr);
    ASSERT_NE(nullptr, value);
    EXPECT_STREQ("/from/env", value);
    rud_free_string(&value);

    TempDir other;
    testing_util::writeFile(other.file("my.conf"), "ANK_SEC_CONF=given\n");
    value = rud_getconfparam("ANK_SEC_CONF", other.file("my.conf").c_str());
    ASSERT_NE(nullptr, value);
    EXPECT_STREQ("given", value);
    rud_free_string(&value);

    rud_errno = 0;
    EXPECT_EQ(nullptr, rud_getconfparam("ANK_NOT_THERE", nullptr));
    EXPECT_EQ(48, rud_errno);
    EXPECT_EQ(nullptr, rud_getconfparam(nullptr, nullptr));
    EXPECT_EQ(1, rud_errno);
}

TEST(RudOpenList, EntriesAreCheckedAndTimesNotAbove0BecomeDefaults) {
    RudkdFake fake;
    rud_test::useTestHosts();
    std::string list = fake.address();
    RudConnSettings entries[2] = {};
    entries[0].masterList = nullptr;
    entries[0].port = fake.port();
    entries[1].masterList = &list[0];
    entries[1].port = fake.port();

    rud_errno = 0;
    EXPECT_EQ(nullptr, rud_openlist(0, entries));
    EXPECT_EQ(1, rud_errno);
    EXPECT_EQ(nullptr, rud_openlist(2, entries));
    EXPECT_EQ(1, rud_errno) << "an entry without a master list fails at once";

    entries[1].ssl = 1;  // copied only from API version 0x10200
    RudConnTestHandle handle(rud_openlist(1, &entries[1]));
    ASSERT_TRUE(handle) << rud_errno;
    EXPECT_EQ(5, handle->settings->connectTimeout);
    EXPECT_EQ(60, handle->settings->readTimeout);
    EXPECT_EQ(0, handle->channelKind);
}

TEST(RudConnect, SslInAnyCaseConnectsOverTlsToTheTsPort) {
    TempDir certs;
    testing_util::CertificateAuthority ca("rud test ca");
    ca.writeCertificate(certs.file("ca.pem"));
    ca.issue("rudkd", {"DNS:rudkd"}, certs.file("server.pem"), certs.file("server.key"));
    RudkdFake::Options options;
    options.tlsCert = certs.file("server.pem");
    options.tlsKey = certs.file("server.key");
    RudkdFake fake("0 reply body=" + unameBody("tls-cluster") + "\n", options);
    rud_test::useTestHosts();
    const std::string params = "SSL[CAFILE=" + certs.file("ca.pem") + ",SERVER_AUTH={rudkd}]";
    ConfScope scope("ANK_MASTER_LIST=rudlocal\nANK_KD_PORT=1\n",
                    {{"ANK_TRANSPORT_SECURITY", "ssl"},
                     {"ANK_KD_TS_PORT", std::to_string(fake.port())},
                     {"ANK_CLIENT_TS_PARAMS", params}});
    RudConnTestHandle handle(rud_open(nullptr));
    ASSERT_TRUE(handle) << rud_errno;
    EXPECT_EQ(1, handle->channelKind);
    rud_uname_t* uname = rud_uname(handle.get());
    ASSERT_NE(nullptr, uname) << rud_errno;
    EXPECT_STREQ("tls-cluster", uname->clusterName);
    rud_free_uname(uname);
}

TEST(RudConnect, TheMasterThatAnsweredIsTriedFirstAndForgottenWhenItFails) {
    rud_test::useTestHosts();
    RudkdFake::Options at;
    at.address = "127.0.0.13";
    std::unique_ptr<RudkdFake> c(new RudkdFake("", at));
    at.port = c->port();
    const std::string list = "rudma rudmb rudmc";
    auto openList = [&] {
        std::string copy = list;
        RudConnSettings entry{};
        entry.masterList = &copy[0];
        entry.port = at.port;
        entry.connectTimeout = 5;
        entry.readTimeout = 5;
        return RudConnTestHandle(rud_openlist(1, &entry));
    };
    auto peerOf = [](RudHandle* handle) {
        char text[64] = "";
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&handle->peer)->sin_addr, text, sizeof(text));
        return std::string(text);
    };

    RudConnTestHandle first = openList();
    ASSERT_TRUE(first) << rud_errno;
    EXPECT_EQ("127.0.0.13", peerOf(first.get())) << "only c is up";

    at.address = "127.0.0.11";
    std::unique_ptr<RudkdFake> a(new RudkdFake("", at));
    RudConnTestHandle second = openList();
    ASSERT_TRUE(second);
    EXPECT_EQ("127.0.0.13", peerOf(second.get())) << "the remembered master comes first";
    EXPECT_TRUE(a->hexLines().empty());

    c->stop();
    RudConnTestHandle third = openList();
    ASSERT_TRUE(third);
    EXPECT_EQ("127.0.0.11", peerOf(third.get())) << "c is down: the list from its first word";

    // Nothing up: the open fails and leaves no memory of a master behind.
    a->stop();
    rud_errno = 0;
    EXPECT_FALSE(openList());
    EXPECT_EQ(25, rud_errno);
    c->restart("");
    a->restart("");
    RudConnTestHandle fourth = openList();
    ASSERT_TRUE(fourth);
    EXPECT_EQ("127.0.0.11", peerOf(fourth.get()));
}

TEST(RudExchange, UnameSendsAHeaderOnlyRequestAndDecodesTheReply) {
    RudkdFake fake("0 reply body=" + unameBody("cl1") + "\n");
    RudConnTestHandle handle(rud_test::openOn(fake));
    ASSERT_TRUE(handle) << rud_errno;
    rud_uname_t* uname = rud_uname(handle.get());
    ASSERT_NE(nullptr, uname) << rud_errno;
    EXPECT_STREQ("cl1", uname->clusterName);
    rud_free_uname(uname);
    const std::vector<std::string> lines = fake.hexLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("00000005" "00000000" "00000000" + std::string(32, '0'), lines[0]);
}

TEST(RudExchange, RepliesErrorsTimeOutsAndEventsWhileWaiting) {
    const std::string allocEvent = rud_test::bodyHex([](XDR* xdrs, PacketHeader* h) {
        rud_hostslots_t host{const_cast<char*>("h1"), 2};
        rud_attrlist_t attrs{};
        rud_allocreply_t reply{const_cast<char*>("A1"), const_cast<char*>("/c"), 1, &host, &attrs,
                               const_cast<char*>("me")};
        return xdr_rud_allocreply_(xdrs, &reply, h) != 0;
    });
    ASSERT_NE("FAILED", allocEvent);
    RudkdFake fake("0 error status=19 times=1\n"
                   "0 reply body=" + unameBody("cl1") + " before=27:" + allocEvent + " times=1\n"
                   "22 reply\n"
                   "24 silent\n");
    RudConnTestHandle handle(rud_test::openOn(fake, 3));
    ASSERT_TRUE(handle);

    rud_errno = 0;
    EXPECT_EQ(nullptr, rud_uname(handle.get()));
    EXPECT_EQ(19, rud_errno) << "error reply 110 gives its word 4";

    rud_uname_t* uname = rud_uname(handle.get());
    ASSERT_NE(nullptr, uname) << "the event before the reply does not end the wait";
    rud_free_uname(uname);
    {
        HandleLock lock(handle.get());
        rud_message_t* queued = rudPopEvent_(handle.get());
        ASSERT_NE(nullptr, queued) << "the event waits in the queue";
        EXPECT_EQ(1, queued->type);
        EXPECT_STREQ("A1", static_cast<rud_allocreply_t*>(queued->record)->allocId);
        rud_free_message(queued);
        std::free(queued);
    }

    PacketHeader reply;
    EXPECT_EQ(0, rud_test::callRaw(handle.get(), 22, &reply)) << "a header-only reply with status 0";
    EXPECT_EQ(0, reply.status);

    rud_errno = 0;
    EXPECT_EQ(-1, rud_test::callRaw(handle.get(), 24, &reply));
    EXPECT_EQ(27, rud_errno) << "no answer within the read time-out";
}

TEST(RudExchangeMend, ALateReplyIsNeverTakenForTheNextRequest) {
    RudkdFake fake("0 reply delay=2500 body=" + unameBody("first") + " times=1\n"
                   "0 reply body=" + unameBody("second") + "\n");
    RudConnTestHandle handle(rud_test::openOn(fake, 1));
    ASSERT_TRUE(handle);
    rud_errno = 0;
    EXPECT_EQ(nullptr, rud_uname(handle.get()));
    EXPECT_EQ(27, rud_errno);
    rud_uname_t* uname = rud_uname(handle.get());
    if (uname) {
        EXPECT_STREQ("second", uname->clusterName);
        rud_free_uname(uname);
    } else {
        EXPECT_EQ(26, rud_errno) << "the connection was shut down after the time-out";
    }
}

TEST(RudExchangeMend, AHugeAnnouncedBodyFailsWith13BeforeAnyAllocation) {
    RudkdFake fake("0 reply length=2147483647\n");
    RudConnTestHandle handle(rud_test::openOn(fake, 10));
    ASSERT_TRUE(handle);
    const size_t refusedBefore = g_refusedAllocations;
    rud_errno = 0;
    EXPECT_EQ(nullptr, rud_uname(handle.get()));
    EXPECT_EQ(13, rud_errno);
    EXPECT_EQ(refusedBefore, g_refusedAllocations) << "the length never reached the allocator";
    rud_errno = 0;
    EXPECT_EQ(nullptr, rud_uname(handle.get()));
    EXPECT_EQ(26, rud_errno) << "the socket was shut down";
    EXPECT_EQ(1u, fake.messages(0).size());
}

TEST(RudHandleClose, ClosingWithoutARegistrationWaitsForNothing) {
    RudkdFake fake;
    RudHandle* handle = rud_test::openOn(fake);
    ASSERT_NE(nullptr, handle);
    EXPECT_FALSE(handle->hasThread);
    rud_close(handle);
    rud_close(nullptr);
}

TEST(RudHostAddress, NamesResolveOrFallBackToLoopback) {
    rud_test::useTestHosts();
    uint32_t stored = 0;
    EXPECT_EQ(htonl(INADDR_LOOPBACK), gethostaddr(nullptr, &stored));
    EXPECT_EQ(htonl(INADDR_LOOPBACK), stored);
    EXPECT_EQ(htonl(INADDR_LOOPBACK), gethostaddr("no-such-host.invalid", nullptr));

    sockaddr_storage address;
    EXPECT_EQ(-1, gethostaddrex(nullptr, "rudma"));
    ASSERT_EQ(0, gethostaddrex(&address, "rudma"));
    ASSERT_EQ(AF_INET, address.ss_family);
    EXPECT_EQ(inet_addr("127.0.0.11"), reinterpret_cast<sockaddr_in*>(&address)->sin_addr.s_addr)
        << "through the hosts file";
    ASSERT_EQ(0, gethostaddrex(&address, "no-such-host.invalid"));
    if (address.ss_family == AF_INET6)
        EXPECT_TRUE(IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr));
    else
        EXPECT_EQ(htonl(INADDR_LOOPBACK), reinterpret_cast<sockaddr_in*>(&address)->sin_addr.s_addr);
}
