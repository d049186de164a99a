#include "ank/base/tests/InChild.h"
#include "ank/base/hosts/addrfilter.h"
#include "ank/base/support/qrt_log.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

using ankbase_test::runInChild;
using ankbase_test::StderrToFile;

TEST(AddrFilter, PatternsMatchAddresses) {
    const struct {
        const char* filter;
        const char* address;
        int matches;
    } cases[] = {
        {"10.1.*.1-100", "10.1.7.50", 1},
        {"10.1.*.1-100", "10.1.7.101", 0},
        {"10.1", "10.1.2.3", 1},           // prefix match
        {"10.2", "10.1.2.3", 0},
        {"192.168.*.*", "fe80::1", 0},     // another family
        {"fe80::*", "fe80::1", 1},
        {"fe80::*", "fe81::1", 0},
        {"10.0.0.7", "::FFFF:10.0.0.7", 1},  // the IPv4-mapped form is IPv4
        {"192.168.*.* 10-20.*", "15.3.2.1", 1},  // any pattern of the filter
        {"*", "172.16.0.1", 1},            // a bare field
        {"*-*.8", "8.8.8.0", 1},
        {"-9.*", "10.0.0.1", 0},           // absent low bound is 0
        {nullptr, "10.0.0.1", 1},
        {"", "10.0.0.1", 0},
        {"10.*", "", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchAddrWithFilter_(c.filter, c.address), c.matches)
            << (c.filter ? c.filter : "(none)") << " / " << c.address;
}

TEST(AddrFilter, ExpandsIPv6Texts) {
    const struct {
        const char* text;
        const char* expanded;
    } cases[] = {{"::1", "0:0:0:0:0:0:0:1"},
                 {"fe80::", "fe80:0:0:0:0:0:0:0"},
                 {"::", "0:0:0:0:0:0:0:0"},
                 {"1:2::7:8", "1:2:0:0:0:0:7:8"},
                 {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"}};
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_STREQ(expandIPv6Addr_(&text[0]), c.expanded) << c.text;
    }
}

TEST(AddrFilter, ValidatesRanges) {
    const struct {
        const char* filter;
        int valid;
        const char* line;
    } cases[] = {
        {"1.2.3.4.5", 0, "validateAddrRange: too many fields in address range <1.2.3.4.5>"},
        {"1:2::3::4", 0, "validateAddrRange: invalid address range <1:2::3::4>"},
        {"300.1.1.1", 0, "validateAddrRange: invalid address range <300.1.1.1>"},
        {"10.5-2.*.*", 0, "validateAddrRange: invalid address range <10.5-2.*.*>"},
        {"1:2:3:4::5:6:7:8", 0, "too many fields"},
        {"10.*.1-20.*", 1, nullptr},
        {"::ffff:10.0.0.1", 1, nullptr},
        {"fe80::* 192.168.*.*", 1, nullptr},
        {"ffff", 1, nullptr},
        {nullptr, 1, nullptr},
    };
    std::string path = "/tmp/ankbase_filter_" + std::to_string(getpid());
    for (const auto& c : cases) {
        StderrToFile log(path);
        EXPECT_EQ(validateAddrRange(c.filter), c.valid) << (c.filter ? c.filter : "(none)");
        std::string text = log.text();
        if (c.line)
            EXPECT_NE(text.find(c.line), std::string::npos) << text;
        else
            EXPECT_EQ(text, "");
    }
    std::remove(path.c_str());
    EXPECT_EQ(validateRangeComponent_("*-ff", 2), 1);
    EXPECT_EQ(validateRangeComponent_("10000", 2), 0);
    EXPECT_EQ(validateRangeComponent_("1g", 2), 0);
}

TEST(AddrFilter, AddressTextsAndFamilies) {
    char mapped[] = "::FFFF:1.2.3.4";
    EXPECT_EQ(isIPv4MappedAddr_(mapped), 1);
    EXPECT_STREQ(mapped, "::ffff:1.2.3.4");
    char v4[] = "1.2.3.4";
    EXPECT_EQ(isIPv4Addr_(v4), 1);
    EXPECT_EQ(isIPv4Addr_(mapped), 0);
    EXPECT_EQ(isIPv6Addr_("fe80::1"), 1);
    EXPECT_EQ(isIPv6Addr_(mapped), 0);
    const struct {
        const char* list;
        int family;
        int has;
    } cases[] = {{"fe80::1 10.0.0.1", AF_INET, 1},  {"fe80::1", AF_INET, 0},   {"::ffff:10.0.0.1", AF_INET, 1},
                 {"10.0.0.1 fe80::1", AF_INET6, 1}, {"10.0.0.1", AF_INET6, 0}, {"fe80::1", 23, 1},
                 {"10.0.0.1", 7, 0}};
    for (const auto& c : cases) EXPECT_EQ(addrListHasFamily_(c.list, c.family), c.has) << c.list << " " << c.family;
}

TEST(AddrFilter, PreferenceOrderFromTheSetting) {
    const struct {
        const char* setting;
        const char* address;
        int order;
    } cases[] = {
        {"10.1.*.*;192.168.*.*", "192.168.0.5", 1},
        {"10.1.*.*;192.168.*.*", "10.1.9.9", 0},
        {"10.1.*.*;192.168.*.*", "172.16.0.1", -1},
        {"10.1.*.*;192.168.*.*", "", -1},
        {nullptr, "172.16.0.1", 0},
        {nullptr, "192.168.0.5", 0},
        {"300.1.*.*;192.168.*.*", "192.168.0.5", 0},  // the invalid filter is left out
    };
    for (const auto& c : cases) {
        runInChild([&] {
            if (c.setting)
                setenv("QRT_HOST_NET_FILTER", c.setting, 1);
            else
                unsetenv("QRT_HOST_NET_FILTER");
            logclass = LC_COMM;
            std::string path = "/tmp/ankbase_order_" + std::to_string(getpid());
            StderrToFile log(path);
            EXPECT_EQ(matchAddrWithQrtHostNetFilter(c.address), c.order)
                << (c.setting ? c.setting : "(none)") << " " << c.address;
            std::string text = log.text();
            log.restore();
            std::remove(path.c_str());
            if (c.order == 1) {
                EXPECT_NE(text.find("matchAddrWithQrtHostNetFilter: 192.168.0.5 matched the filter 192.168.*.*, "
                                    "preferencial order is 1"),
                          std::string::npos)
                    << text;
            }
            if (c.order == -1 && *c.address) {
                EXPECT_NE(text.find("Cannot find a match of 172.16.0.1 in QRT_HOST_NET_FILTER"), std::string::npos);
            }
        });
    }
}

}  // namespace
