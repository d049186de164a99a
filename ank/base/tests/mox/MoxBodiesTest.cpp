#include "testing/HexText.h"
#include "ank/base/tests/WireBytes.h"
#include "ank/base/mox/comm_moxbodies.h"
#include "ank/base/support/qrt_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using ankbase_test::WireBytes;

namespace {

// Encodes the record; empty when the coder refuses.
std::string encode(xdrMsgProc_t coder, void* record) {
    std::vector<char> buffer(4096);
    XDR xdrs;
    xdrmem_create(&xdrs, buffer.data(), static_cast<uint32_t>(buffer.size()), XDR_ENCODE);
    if (!coder(&xdrs, record, nullptr)) return {};
    return std::string(buffer.data(), xdrs.x_ops->x_getpostn(&xdrs));
}

int decode(xdrMsgProc_t coder, void* record, std::vector<char> bytes) {
    XDR xdrs;
    xdrmem_create(&xdrs, bytes.data(), static_cast<uint32_t>(bytes.size()), XDR_DECODE);
    return coder(&xdrs, record, nullptr);
}

TEST(MoxBodies, RequestBodiesMatchTheirGoldenBytes) {
    char* names[] = {const_cast<char*>("a"), const_cast<char*>("bc")};
    char* values[] = {const_cast<char*>("1"), const_cast<char*>("xyz")};
    moxPairs pairs{2, names, values};
    moxNames list{2, names};
    moxNamedPairs named{const_cast<char*>("queue"), 1, names, values};
    char* host = const_cast<char*>("host1");
    moxText text{const_cast<char*>("hello"), 5};
    moxText clipped{const_cast<char*>("hello"), 4};
    moxPairs nullValue{2, names, nullptr};

    const struct {
        const char* what;
        xdrMsgProc_t coder;
        void* record;
        const char* golden;  // empty: the coder refuses
    } cases[] = {
        {"20, two pairs", xdr_moxPairs_, &pairs,
         "00000002" "00000001" "61000000" "00000001" "31000000" "00000002" "62630000" "00000003" "78797a00"},
        {"21, two names", xdr_moxNames_, &list, "00000002" "00000001" "61000000" "00000002" "62630000"},
        {"22, a name and one pair", xdr_moxNamedPairs_, &named,
         "00000005" "71756575" "65000000" "00000001" "00000001" "61000000" "00000001" "31000000"},
        {"23", xdr_moxName_, &host, "00000005" "686f7374" "31000000"},
        {"25 at its maximum", xdr_moxText_, &text, "00000005" "68656c6c" "6f000000"},
        {"25 over its maximum", xdr_moxText_, &clipped, ""},
        {"20 without values", xdr_moxPairs_, &nullValue, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(testing_util::hexOf(encode(c.coder, c.record)), c.golden);
    }
}

TEST(MoxBodies, DecodedPairsAndNamedPairsAreFreedByFreeMode) {
    moxNamedPairs named{};
    WireBytes wire;
    wire.s("queue").i(2).s("a").s("1").s("bc").s("xyz");
    ASSERT_EQ(decode(xdr_moxNamedPairs_, &named, wire.bytes), 1);
    EXPECT_STREQ(named.name, "queue");
    ASSERT_EQ(named.count, 2);
    EXPECT_STREQ(named.names[1], "bc");
    EXPECT_STREQ(named.values[1], "xyz");
    XDR freeing;
    xdrmem_create(&freeing, nullptr, 0, XDR_FREE);
    EXPECT_EQ(xdr_moxNamedPairs_(&freeing, &named, nullptr), 1);
    EXPECT_EQ(named.name, nullptr);
    EXPECT_EQ(named.names, nullptr);
    EXPECT_EQ(named.values, nullptr);
    EXPECT_EQ(named.count, 0);
}

// A peer's count larger than its bytes fails before anything is allocated;
// a list cut part way frees what it decoded (the ASan twin sees leaks).
TEST(MoxBodies, HostileCountsFailWithoutAllocating) {
    const struct {
        const char* what;
        std::vector<char> bytes;
        bool namesFail;  // the same bytes read as a list of names
    } cases[] = {
        {"huge count", WireBytes().i(0x7fffffff).s("a").s("b").bytes, true},
        {"negative count", WireBytes().i(-1).bytes, true},
        {"cut after one pair", WireBytes().i(2).s("a").s("1").u(40).bytes, false},
        {"string longer than the stream", WireBytes().i(1).u(1000).bytes, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        moxPairs pairs{};
        EXPECT_EQ(decode(xdr_moxPairs_, &pairs, c.bytes), 0);
        EXPECT_EQ(pairs.names, nullptr);
        EXPECT_EQ(pairs.values, nullptr);
        EXPECT_EQ(pairs.count, 0);
        moxNames names{};
        EXPECT_EQ(decode(xdr_moxNames_, &names, c.bytes), c.namesFail ? 0 : 1);
        if (c.namesFail) {
            EXPECT_EQ(names.names, nullptr);
        }
        XDR freeing;
        xdrmem_create(&freeing, nullptr, 0, XDR_FREE);
        xdr_moxNames_(&freeing, &names, nullptr);
    }
}

TEST(MoxBodies, MasterInfoTakesAtMost64Characters) {
    masterInfo info{};
    std::memset(info.hostName, 'z', sizeof(info.hostName));
    ASSERT_EQ(decode(xdr_masterInfo_, &info, WireBytes().s("master1").i(7).i(3).bytes), 1);
    EXPECT_STREQ(info.hostName, "master1");
    EXPECT_EQ(info.number, 7);
    EXPECT_EQ(info.shortNumber, 3);

    const std::string longest(64, 'h');
    ASSERT_EQ(decode(xdr_masterInfo_, &info, WireBytes().s(longest).i(1).i(2).bytes), 1);
    EXPECT_EQ(std::string(info.hostName), longest);
    EXPECT_EQ(decode(xdr_masterInfo_, &info, WireBytes().s(longest + "h").i(1).i(2).bytes), 0);
}

// The host list: type names, then one section per host whose items past
// the name and type index are skipped; hostile counts and cut sections fail
// and leave nothing allocated (the leak check of the sanitizer build).
TEST(MoxBodies, HostListReplyDecodesSectionsAndRefusesHostileCounts) {
    WireBytes good;
    good.i(2).i(2).s("NTX86").s("LINUX");
    good.begin().s("w1").i(0).i(99).s("newer item").end();
    good.begin().s("l1").i(1).end();
    moxHostList list{};
    ASSERT_EQ(decode(xdr_shortHInfoReply_, &list, good.bytes), 1);
    ASSERT_EQ(list.nTypes, 2);
    EXPECT_STREQ(list.typeNames[1], "LINUX");
    ASSERT_EQ(list.nHosts, 2);
    EXPECT_STREQ(list.hosts[0].hostName, "w1");
    EXPECT_EQ(list.hosts[0].typeIndex, 0);
    EXPECT_STREQ(list.hosts[1].hostName, "l1");
    EXPECT_EQ(list.hosts[1].typeIndex, 1);
    // Encoding gives the same bytes back, less the item it does not know.
    WireBytes again;
    again.i(2).i(2).s("NTX86").s("LINUX").begin().s("w1").i(0).end().begin().s("l1").i(1).end();
    EXPECT_EQ(encode(xdr_shortHInfoReply_, &list), std::string(again.bytes.begin(), again.bytes.end()));
    XDR freeing;
    xdrmem_create(&freeing, nullptr, 0, XDR_FREE);
    xdr_shortHInfoReply_(&freeing, &list, nullptr);
    EXPECT_EQ(list.hosts, nullptr);
    EXPECT_EQ(list.nHosts, 0);

    const struct {
        const char* what;
        std::vector<char> bytes;
    } hostile[] = {
        {"huge host count", WireBytes().i(0x7fffffff).i(1).s("T").bytes},
        {"huge type count", WireBytes().i(1).i(0x7fffffff).s("T").bytes},
        {"negative host count", WireBytes().i(-1).i(0).bytes},
        {"second host cut", WireBytes().i(2).i(1).s("T").begin().s("a").i(0).end().u(40).s("b").bytes},
        {"section shorter than its name", WireBytes().i(1).i(1).s("T").u(8).s("abcdefgh").i(0).bytes},
    };
    for (const auto& c : hostile) {
        SCOPED_TRACE(c.what);
        moxHostList bad{};
        EXPECT_EQ(decode(xdr_shortHInfoReply_, &bad, c.bytes), 0);
        EXPECT_EQ(bad.hosts, nullptr);
        EXPECT_EQ(bad.typeNames, nullptr);
        EXPECT_EQ(bad.nHosts, 0);
    }
}

}  // namespace
