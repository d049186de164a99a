#include "SDK/base/core/AnkLibParamsArrayIPV4.h"
#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/core/KeloErrors.h"

#include "testing/LogCollector.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using kelo::AnkLibParamsArrayIPV4;

namespace {

typedef std::vector<std::pair<std::string, int32_t>> Pairs;

Pairs recordsOf(const AnkLibParamsArrayIPV4& list) {
    Pairs pairs;
    for (int32_t i = 0; i < list.getParamsCount(); ++i) {
        const kelo::AnkHostRecord& record = list.getParams()[i];
        pairs.emplace_back(record.host, record.port);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&record);
        for (size_t b = 12; b < 32; ++b) EXPECT_EQ(0, bytes[b]) << "record " << i << " byte " << b;
    }
    return pairs;
}

TEST(HostListTest, PairsSeparatedBySpacesBecomeRecordsInOrder) {
    const struct {
        const char* list;
        Pairs pairs;
    } cases[] = {
        {"hostA:7870 hostB:7871", {{"hostA", 7870}, {"hostB", 7871}}},
        {" hostA:7870  hostB:7871 ", {{"hostA", 7870}, {"hostB", 7871}}},
        {"hostA :7870", {{"hostA", 7870}}},
        {"h:1 h:65535", {{"h", 1}, {"h", 65535}}},
    };
    for (const auto& c : cases) {
        AnkLibParamsArrayIPV4 list(std::string("master_list://") + c.list, c.list);
        EXPECT_EQ(c.pairs, recordsOf(list)) << c.list;
    }
}

// Each faulty list, with the detail of its error.
TEST(HostListTest, FaultyListsAreRefusedWithTheirDetail) {
    const struct {
        const char* list;
        const char* detail;
    } cases[] = {
        {"hostA:7870,hostB:7871", "the port \"7870,hostB:7871\" is invalid"},
        {"host A:7870", "the host name \"host A\" is invalid"},
        {"hostA:7870\thostB:7871", "the port \"7870\thostB:7871\" is invalid"},
        {"hostA:abc", "the port \"abc\" is invalid"},
        {"hostA", "no port value was found to be associated with the host \"hostA\""},
        {":7870", "no host name was found to be associated with the port \"7870\""},
        {"hostA: 7870", "no port value was found to be associated with the host \"hostA\""},
        {"hostA:-1", "the port \"-1\" is outside of the expected range of \"1\" to \"65535\""},
        {"hostA:0", "the port \"0\" is outside of the expected range of \"1\" to \"65535\""},
        {"hostA:65536", "the port \"65536\" is outside of the expected range of \"1\" to \"65535\""},
        // Read with the 32-bit clamp, not wrapped back into the range.
        {"hostA:4294967376", "the port \"2147483647\" is outside of the expected range of \"1\" to \"65535\""},
        {"", "no host:port pairs could be identified"},
        {"    ", "no host:port pairs could be identified"},
        {": hostA:7870", "no host:port pairs could be identified"},
        {":", "no host:port pairs could be identified"},
    };
    for (const auto& c : cases) {
        const std::string url = std::string("master_list://") + c.list;
        testing_util::LogCollector log("api.base.AnkLibParamsArrayIPV4");
        kelo_test::ErrorView raised = kelo_test::raisedBy([&] { AnkLibParamsArrayIPV4 list(url, c.list); });
        EXPECT_EQ(kelo::KELO_E_CLUSTER_URL, raised.code) << c.list;
        const std::string text = "Invalid cluster URL specified. " + url + ": " + c.detail;
        EXPECT_EQ(text, raised.description) << c.list;
        EXPECT_EQ(0u, raised.source.rfind("AnkLibParamsArrayIPV4 : ", 0)) << raised.source;
        std::vector<std::string> errors = log.messagesAt("ERROR");
        ASSERT_EQ(1u, errors.size()) << c.list;
        EXPECT_EQ(text + " {(0x86004ea3:1, 6, 20131)@(" + raised.source + ")}", errors[0]);
    }
}

TEST(HostListTest, ScanningStepsThroughThePairs) {
    AnkLibParamsArrayIPV4 list("master_list://a:1", "a:1");
    list.setHostList("  x:5   y:6 ");
    std::string host;
    std::string port;
    ASSERT_TRUE(list.getNextHostAndPort(host, port));
    EXPECT_EQ("x", host);
    EXPECT_EQ("5", port);
    ASSERT_TRUE(list.getNextHostAndPort(host, port));
    EXPECT_EQ("y", host);
    EXPECT_EQ("6", port);
    EXPECT_FALSE(list.getNextHostAndPort(host, port));
    EXPECT_EQ("", host);
    list.resetScanPointer();
    ASSERT_TRUE(list.getNextHostAndPort(host, port));
    EXPECT_EQ("x", host);
    list.freeParams();
    EXPECT_EQ(nullptr, list.getParams());
    EXPECT_EQ(0, list.getParamsCount());
}

}  // namespace
