// The cluster queries against the fake load-information daemon on a free
// loopback port. Each case runs in a child process: the queries keep
// process-wide caches and the configuration is read once per process.
#include "testing/fakelim/FakeLim.h"
#include "testing/FreePort.h"
#include "ank/base/tests/InChild.h"
#include "ank/base/tests/WireBytes.h"
#include "ank/base/chan/channel.h"
#include "ank/base/mox/mox_client.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/qs/qs_cluster.h"
#include "ank/base/sock/sockets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using ankbase_test::runInChild;
using ankbase_test::WireBytes;
using testing_util::FakeLim;
using testing_util::LimRequest;

namespace {

std::string clusterQueryTestReply(int opCode, int code, const WireBytes& body, int version = 19) {
    return std::to_string(opCode) + " " + std::to_string(code) + " " + std::to_string(version) + " " + body.token() +
           "\n";
}

void clusterQueryTestUseDaemon(int port) {
    setenv("QRT_MOX_PORT", std::to_string(port).c_str(), 1);
    setenv("QRT_API_CONNTIMEOUT", "1", 1);
    unsetenv("ANK_CONFDIR");
}

// A one-host clusterQueryTestReply of the given type name among ten.
std::string oneHostReply(int typeIndex) {
    WireBytes w;
    w.i(1).i(0).i(0).i(10).i(1);
    const char* types[10] = {"LINUX", "NTX86", "NTA", "T3", "T4", "T5", "T6", "T7", "T8", "T9"};
    for (const char* type : types) w.s(type);
    w.s("M0").f(1.0f);
    w.begin().s("any").u(static_cast<uint32_t>(typeIndex) << 16).u(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0).end();
    w.i(0).i(2).i(1).s("").i(-1).i(1).i(-1);
    return clusterQueryTestReply(6, 1, w);
}

std::string masterReply(int port) {
    WireBytes w;
    w.s("localhost").o({127, 0, 0, 1}).o({static_cast<unsigned char>(port >> 8), static_cast<unsigned char>(port)});
    return clusterQueryTestReply(5, 1, w);
}

std::string clusterNames() { return clusterQueryTestReply(12, 1, WireBytes().i(1).s("cl1")); }

}  // namespace

TEST(ClusterQuery, ClusterNameIsFetchedOnceByDatagram) {
    FakeLim daemon(clusterQueryTestReply(4, 1, WireBytes().s("cl1")));
    runInChild([&] {
        clusterQueryTestUseDaemon(daemon.port());
        const char* name = qs_getclustername();
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, "cl1");
        EXPECT_STREQ(qs_getclustername(), "cl1");
        const auto requests = daemon.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].transport, "udp");
        EXPECT_EQ(requests[0].opCode, 4);
        EXPECT_EQ(requests[0].version, 19);
        EXPECT_TRUE(requests[0].body.empty());
        // The client's datagram channel is the library's own socket.
        EXPECT_EQ(isReservedSock_(chanHandle_(moxClient_.slots[MOX_PRIMARY].chan)), 1);
        EXPECT_EQ(isReservedSock_(0), 0);
    });
}

// The cluster name's buffer holds 39 characters and the terminator: a
// longer name fails the decode and writes nothing past the buffer.
TEST(ClusterQuery, ClusterNameLongerThanItsBufferFails) {
    FakeLim daemon(clusterQueryTestReply(4, 1, WireBytes().s(std::string(40, 'c'))));
    runInChild([&] {
        clusterQueryTestUseDaemon(daemon.port());
        EXPECT_EQ(qs_getclustername(), nullptr);
        EXPECT_EQ(qserrno, 1);
    });
}

TEST(ClusterQuery, MasterNameMovesTheNextMasterRequestToItsChannel) {
    FakeLim daemon("");
    WireBytes config;
    config.i(2);
    config.begin().s("r0").s("first").i(0).i(0).i(6).i(0).end();
    config.begin().s("r1").s("second").i(0).i(0).i(2).i(0).end();
    config.i(1).s("LINUX").i(1).s("M0").i(0).i(0).f(3.0f).s("model text").i(1);
    daemon.setScript(masterReply(daemon.port()) + clusterQueryTestReply(8, 1, config));
    runInChild([&] {
        clusterQueryTestUseDaemon(daemon.port());
        const char* master = qs_getmastername();
        ASSERT_NE(master, nullptr);
        EXPECT_STREQ(master, "localhost");
        EXPECT_EQ(moxClient_.tcpResolved, 1);
        const sockaddr_in& stream = reinterpret_cast<const sockaddr_in&>(moxClient_.tcpAddress);
        EXPECT_EQ(stream.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
        EXPECT_EQ(ntohs(stream.sin_port), daemon.port());

        resourceDef** selected = qs_selectResources_(nullptr);
        ASSERT_NE(selected, nullptr);
        ASSERT_NE(selected[0], nullptr);
        EXPECT_STREQ(selected[0]->name, "r0");
        EXPECT_EQ(selected[1], nullptr);
        const clusterConfig* fetched = qs_clusterConfig_();
        ASSERT_NE(fetched, nullptr);
        EXPECT_STREQ(fetched->typeNames[0], "LINUX");
        EXPECT_FLOAT_EQ(fetched->modelFactors[0], 3.0f);
        EXPECT_STREQ(fetched->modelTexts[0], "model text");

        const auto requests = daemon.requests();
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_EQ(requests[0].transport, "udp");
        EXPECT_EQ(requests[0].opCode, 5);
        EXPECT_EQ(requests[2].transport, "tcp");
        EXPECT_EQ(requests[2].opCode, 8);
    });
}

TEST(ClusterQuery, HostInfoAsksForAllHostsAndConvertsTheReply) {
    WireBytes w;
    w.i(3).i(1);
    w.i(3).i(10).i(1).s("r0").s("r1").s("r2");
    const char* types[10] = {"LINUX", "NTX86", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9"};
    for (const char* type : types) w.s(type);
    w.s("M0").f(2.5f);
    // h1: type 1, model 0, mask r0 r2, flags bit 3; h2: the unknown indexes,
    // bitmaps, flags bits 0 and 1; h3: indexes beyond the configured names.
    w.begin().s("h1").u((1u << 16) | 0u).u((5u << 16) | 4u).i(5).f(0.25f).i(0x8).i(1).i(2).i(3).i(4).i(0).i(0).end();
    w.begin().s("h2").u(0x80000000u | (128u << 16) | 1026u).u(0).i(0).s("gpu").f(0.5f).i(0x3).i(0).i(0).i(0).i(0);
    w.i(1).u(0x2).i(0).end();
    w.begin().s("h3").u((500u << 16) | 900u).u(0).i(0).f(0.75f).i(0).i(0).i(0).i(0).i(0).i(0).i(0).end();
    w.i(70005).i(0).i(0);            // full second values
    w.u(0x4);                        // h2's second bitmap
    w.i(2).i(1).i(2).i(1).i(2).i(1); // version-15 pairs
    w.s("10.0.0.7").s("").s("");
    w.i(-1).i(1).i(-1).i(-1).i(1).i(-1).i(7).i(8).i(9);
    FakeLim daemon("");
    daemon.setScript(masterReply(daemon.port()) + clusterQueryTestReply(6, 1, w));
    runInChild([&] {
        clusterQueryTestUseDaemon(daemon.port());
        int count = 0;
        hostInfo* hosts = qs_gethostinfo(nullptr, &count, nullptr, 0, 0);
        ASSERT_NE(hosts, nullptr) << qserrno;
        ASSERT_EQ(count, 3);

        // The stream request finds the master first.
        const auto requests = daemon.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].opCode, 5);
        EXPECT_EQ(requests[1].transport, "tcp");
        EXPECT_EQ(requests[1].opCode, 6);
        std::vector<char> body(requests[1].body.begin(), requests[1].body.end());
        XDR xdrs;
        xdrmem_create(&xdrs, body.data(), static_cast<uint32_t>(body.size()), XDR_DECODE);
        QrtHeader header{};
        header.version = 19;
        hostInfoReq request{};
        ASSERT_EQ(xdr_hostInfoReq_(&xdrs, &request, &header), 1);
        EXPECT_EQ(request.selection, 0);
        EXPECT_STREQ(request.resReq, " ");
        ASSERT_EQ(request.count, 1);
        EXPECT_STREQ(request.names[0], qs_getmyhostname2());

        EXPECT_STREQ(hosts[0].hostName, "h1");
        EXPECT_STREQ(hosts[0].hostType, "NTX86");
        EXPECT_STREQ(hosts[0].hostModel, "M0");
        EXPECT_FLOAT_EQ(hosts[0].cpuFactor, 2.5f);
        EXPECT_STREQ(hosts[0].optText, "-");
        EXPECT_FLOAT_EQ(hosts[0].floats[0], 0.25f);
        EXPECT_EQ(hosts[0].kind, 2);
        EXPECT_EQ(hosts[0].flag, 1);
        EXPECT_EQ(hosts[0].carried[0], 4);
        EXPECT_EQ(hosts[0].carried[1], 70005);
        ASSERT_EQ(hosts[0].nRes, 2);
        EXPECT_STREQ(hosts[0].resources[0], "r0");
        EXPECT_STREQ(hosts[0].resources[1], "r2");
        EXPECT_EQ(hosts[0].nRes2, 0);
        EXPECT_STREQ(hosts[0].addrText, "10.0.0.7");

        EXPECT_STREQ(hosts[1].hostType, "unknown");
        EXPECT_STREQ(hosts[1].hostModel, "unknown");
        EXPECT_FLOAT_EQ(hosts[1].cpuFactor, 1.0f);
        EXPECT_STREQ(hosts[1].optText, "gpu");
        EXPECT_EQ(hosts[1].kind, 1);
        EXPECT_EQ(hosts[1].flag, 0);
        ASSERT_EQ(hosts[1].nRes, 1);
        EXPECT_STREQ(hosts[1].resources[0], "r1");
        ASSERT_EQ(hosts[1].nRes2, 1);
        EXPECT_STREQ(hosts[1].resources2[0], "r2");
        EXPECT_STREQ(hosts[1].addrText, "");

        // Indexes outside the configured names read nothing outside them.
        EXPECT_STREQ(hosts[2].hostType, "unknown");
        EXPECT_STREQ(hosts[2].hostModel, "unknown");
        EXPECT_FLOAT_EQ(hosts[2].cpuFactor, 1.0f);
        EXPECT_EQ(hosts[2].v18[2], 9);
    });
}

TEST(ClusterQuery, MasterIsCrossOsWhenExactlyOneHostIsWindows) {
    struct Case {
        int masterType, ownType, want;
    } cases[] = {{2, 0, 1}, {0, 1, 1}, {1, 2, 0}, {0, 0, 0}};  // NTA, LINUX; LINUX, NTX86; both NT; both LINUX
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.masterType) + " " + std::to_string(c.ownType));
        FakeLim daemon("");
        daemon.setScript(masterReply(daemon.port()) + clusterNames() + oneHostReply(c.masterType) +
                         oneHostReply(c.ownType));
        runInChild([&] {
            clusterQueryTestUseDaemon(daemon.port());
            EXPECT_EQ(isMasterCrossOs_(), c.want);
            const size_t asked = daemon.requests().size();
            EXPECT_EQ(isMasterCrossOs_(), c.want);  // cached
            EXPECT_EQ(daemon.requests().size(), asked);
        });
    }
}

TEST(ClusterQuery, SharedResourceNamesAreCheckedAndTheReplyDecoded) {
    WireBytes w;
    w.i(1).i(0).begin().s("lic").i(1).begin().s("5").i(2).s("h1").s("h2").end().end();
    FakeLim daemon("");
    daemon.setScript(masterReply(daemon.port()) + clusterQueryTestReply(14, 1, w));
    runInChild([&] {
        clusterQueryTestUseDaemon(daemon.port());
        char good[] = "lic";
        char bad[] = "a-resource-name-of-forty-five-characters-long";
        ASSERT_EQ(std::strlen(bad), 45u);
        char* names[] = {good, bad};
        int count = 2;
        EXPECT_EQ(qs_sharedresourceinfo(names, &count, nullptr), nullptr);
        EXPECT_EQ(qserrno, 90);
        EXPECT_EQ(count, 1);
        EXPECT_TRUE(daemon.requests().empty());

        count = 1;
        sharedResource* resources = qs_sharedresourceinfo(names, &count, nullptr);
        ASSERT_NE(resources, nullptr) << qserrno;
        ASSERT_EQ(count, 1);
        EXPECT_STREQ(resources[0].name, "lic");
        ASSERT_EQ(resources[0].nValues, 1);
        EXPECT_STREQ(resources[0].values[0].value, "5");
        ASSERT_EQ(resources[0].values[0].nHosts, 2);
        EXPECT_STREQ(resources[0].values[0].hosts[1], "h2");
        const auto requests = daemon.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].transport, "tcp");
        std::vector<char> body(requests[1].body.begin(), requests[1].body.end());
        WireBytes expected;
        expected.i(1).i(0).s("lic").s(" ");
        EXPECT_EQ(body, expected.bytes);
    });
}

TEST(ClusterQuery, ClusterRecordsNeedClusterNamesAndCarryTheAdministrators) {
    WireBytes w;
    w.i(1);
    w.begin().i(2).i(2).i(1).s("r0").s("r1").s("T0").s("T1").s("M0").f(1.0f).end();
    w.begin().s("cl1").s("master").s("third");
    for (int32_t word : {0, 1, 2, 3, 4, 5, 3, 2, 1, 0}) w.i(word);  // masks in words 6 to 8
    w.i(1).s("Admin1").i(500).i(0).i(6).i(0).i(0).s("text").s("n2").s("n3").end();
    FakeLim daemon("");
    daemon.setScript(masterReply(daemon.port()) + clusterNames() + clusterQueryTestReply(9, 1, w));
    runInChild([&] {
        clusterQueryTestUseDaemon(daemon.port());
        char nope[] = "nope";
        char cl1[] = "cl1";
        char* wrong[] = {nope};
        int count = -1;
        EXPECT_EQ(qs_clusterRecords_(nullptr, &count, wrong, 1, 0), nullptr);
        EXPECT_EQ(qserrno, 51);
        EXPECT_EQ(qs_clusterRecords_(nullptr, &count, nullptr, 1, 0), nullptr);
        EXPECT_EQ(qserrno, 3);

        char* right[] = {cl1};
        clusterInfo* records = qs_clusterRecords_(nullptr, &count, right, 1, 0);
        ASSERT_NE(records, nullptr) << qserrno;
        ASSERT_EQ(count, 1);
        EXPECT_STREQ(records[0].name, "cl1");
        EXPECT_EQ(records[0].words[10], 6);
        ASSERT_EQ(records[0].nAdmins, 1);
        EXPECT_STREQ(records[0].admins[0], "Admin1");
        EXPECT_EQ(records[0].adminIds[0], 500);
        ASSERT_EQ(records[0].nResources, 2);
        EXPECT_STREQ(records[0].resources[1], "r1");
        ASSERT_EQ(records[0].nTypes, 1);
        EXPECT_STREQ(records[0].types[0], "T1");
        ASSERT_EQ(records[0].nModels, 1);
        EXPECT_STREQ(records[0].models[0], "M0");
        EXPECT_STREQ(records[0].text, "text");

        EXPECT_EQ(isClusterAdmin_("ADMIN1"), 1);
        EXPECT_EQ(isClusterAdmin_("eve"), 0);
        // The cluster-name list was fetched once, at the first use.
        int listRequests = 0;
        for (const LimRequest& request : daemon.requests()) listRequests += request.opCode == 12;
        EXPECT_EQ(listRequests, 1);
    });
}

TEST(ClusterQuery, IsvModeReplyFetchesTheModeAndRepeatsTheRequestOnce) {
    FakeLim daemon(clusterQueryTestReply(4, 27, WireBytes()) + clusterQueryTestReply(4, 1, WireBytes().s("cl1")) +
                   clusterQueryTestReply(18, 1, WireBytes().s("isv-one")));
    runInChild([&] {
        clusterQueryTestUseDaemon(daemon.port());
        unsetenv("QRT_ISV_MODE");
        const char* name = qs_getclustername();
        ASSERT_NE(name, nullptr) << qserrno;
        EXPECT_STREQ(name, "cl1");
        const char* mode = std::getenv("QRT_ISV_MODE");
        ASSERT_NE(mode, nullptr);
        EXPECT_STREQ(mode, "isv-one");
        const auto requests = daemon.requests();
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_EQ(requests[0].opCode, 4);
        EXPECT_EQ(requests[1].opCode, 18);
        EXPECT_EQ(requests[2].opCode, 4);
    });
    // A second code 27 is the caller's error: the request is repeated once only.
    FakeLim stubborn(clusterQueryTestReply(4, 27, WireBytes()) + clusterQueryTestReply(18, 1, WireBytes().s("isv-one")));
    runInChild([&] {
        clusterQueryTestUseDaemon(stubborn.port());
        EXPECT_EQ(qs_getclustername(), nullptr);
        EXPECT_EQ(qserrno, 10027);  // a second code 27 is not mapped
        EXPECT_EQ(stubborn.requests().size(), 3u);
    });
}

TEST(ClusterQuery, SilentDaemonGetsThreeAttemptsASecondApart) {
    FakeLim daemon("4 silent\n");
    runInChild([&] {
        clusterQueryTestUseDaemon(daemon.port());
        setenv("QRT_MOX_API_NTRIES", "3", 1);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(qs_getclustername(), nullptr);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(qserrno, 5);
        EXPECT_GE(took, std::chrono::milliseconds(1900));
        // Each attempt asks the master, then this host's daemon.
        EXPECT_TRUE(daemon.waitRequests(6));
        const auto requests = daemon.requests();
        ASSERT_EQ(requests.size(), 6u);
        // Every attempt sends the same message again.
        EXPECT_EQ(requests[0].refCode, requests[5].refCode);
    });
    // No daemon at all: the refused datagrams fail the same way.
    const int nobody = testing_util::freeLoopbackPort();
    runInChild([&] {
        clusterQueryTestUseDaemon(nobody);
        setenv("QRT_MOX_API_NTRIES", "3", 1);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(qs_getclustername(), nullptr);
        EXPECT_EQ(qserrno, 5);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    });
}

// The daemon answers in the old form of a version-13 peer (its script's own
// items); the per-host items newer peers add take their defaults.
TEST(ClusterQuery, HostQueriesOfAnOlderDaemon) {
    FakeLim daemon("");
    daemon.setScript(masterReply(daemon.port()) +
        "12 1 19 i:1 s:cl1\n"
        "6 1 13 i:1 i:0 i:0 i:1 i:2 s:LINUX s:M0 s:M1 f:1.0 f:3.5 "
        "[ s:any u:1 u:0 i:0 i:0 i:0 i:0 i:0 i:0 i:0 i:0 ] i:0\n"
        "7 1 19 f:1.75\n");
    runInChild([&] {
        clusterQueryTestUseDaemon(daemon.port());
        const char* model = qs_hostModelOf_(nullptr);
        ASSERT_NE(model, nullptr) << qserrno;
        EXPECT_STREQ(model, "M1");
        const float* own = qs_ownFactor_();
        ASSERT_NE(own, nullptr);
        EXPECT_FLOAT_EQ(*own, 3.5f);
        const char* type = qs_gethosttype(nullptr);
        ASSERT_NE(type, nullptr);
        EXPECT_STREQ(type, "LINUX");

        int count = 0;
        const hostInfo* hosts = qs_gethostinfo(nullptr, &count, nullptr, 0, 0);
        ASSERT_NE(hosts, nullptr);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(hosts[0].carried[2], 2);
        EXPECT_EQ(hosts[0].carried[3], 1);
        EXPECT_EQ(hosts[0].v18[0], -1);
        EXPECT_EQ(hosts[0].v18[1], 1);
        EXPECT_STREQ(hosts[0].addrText, "");

        const std::string far = "far-host-with-a-name-longer-than-forty-characters";
        const float* factor = qs_hostFactor_(far.c_str());
        ASSERT_NE(factor, nullptr) << qserrno;
        EXPECT_FLOAT_EQ(*factor, 1.75f);
        const auto requests = daemon.requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().opCode, 7);
        EXPECT_EQ(requests.back().transport, "udp");
        std::vector<char> body(requests.back().body.begin(), requests.back().body.end());
        EXPECT_EQ(body, WireBytes().s(far.substr(0, 40)).bytes);
    });
}
