/*
 * Checks tranzo::buildUrl and tranzo::parseUrl with tables of literal strings. A URL is either a
 * bare address or tranzo:driver+argument+options||address; building joins the parts and parsing
 * splits them again into output references. Both return 0 on success and -1 on refusal, and the
 * tests preload the outputs to tell a part that was written from one that was left alone. The last
 * test pins the length limits.
 */
#include "messaging/core/MessagingUrl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MessagingUrlTest, Build) {
    struct Case {
        // Null and empty parts count alike as absent. Options without an argument still need the
        // argument's empty slot, hence the double plus in TCPIPv4++K=V, and a missing driver
        // becomes TCPIPv4 once an argument or options are given.
        const char *address, *driver, *argument, *options, *url;
    } cases[] = {
        {"h:1", nullptr, nullptr, nullptr, "h:1"},
        {"h:1", "", "", "", "h:1"},
        {"h:1", nullptr, "a", nullptr, "tranzo:TCPIPv4+a||h:1"},
        {"h:1", "TCPIPv4SSL", nullptr, "K=V", "tranzo:TCPIPv4SSL++K=V||h:1"},
        {"h:1", nullptr, nullptr, "K=V", "tranzo:TCPIPv4++K=V||h:1"},
        {"h:1", "TCPIPv4", nullptr, nullptr, "tranzo:TCPIPv4||h:1"},
        {"h:1", "D", "a", "K=V,L=W", "tranzo:D+a+K=V,L=W||h:1"},
    };
    for (const Case& c : cases) {
        // The old text must be replaced, not appended to, even when the result is the bare
        // address.
        ACE_CString url("old");
        EXPECT_EQ(0, tranzo::buildUrl(c.address, c.driver, c.argument, c.options, url)) << c.url;
        EXPECT_STREQ(c.url, url.c_str());
    }
    ACE_CString untouched("kept");
    EXPECT_EQ(-1, tranzo::buildUrl(nullptr, "D", nullptr, nullptr, untouched));
    EXPECT_STREQ("kept", untouched.c_str());
}

TEST(MessagingUrlTest, Parse) {
    // "-" marks an output the URL does not set (it keeps the caller's value).
    struct Case {
        const char *url, *address, *driver, *argument, *options;
    } cases[] = {
        {"h:1", "h:1", "-", "-", "-"},
        {"tranzo:TCPIPv4||h:1", "h:1", "TCPIPv4", "-", "-"},
        {"tranzo:TCPIPv4++K=V||h:1", "h:1", "TCPIPv4", "", "K=V"},
        {"tranzo:TCPIPv4+a||h:1", "h:1", "TCPIPv4", "a", "-"},
        {"tranzo:TCPIPv4+a+K=V||h:1", "h:1", "TCPIPv4", "a", "K=V"},
        {"tranzo:TCPIPv4+a+K=V+ignored||h:1", "h:1", "TCPIPv4", "a", "K=V"},
        {"tranzo:TCPIPv4+||h:1", "h:1", "TCPIPv4", "-", "-"},
        {"tranzo:TCPIPv4+a+||h:1", "h:1", "TCPIPv4", "a", "-"},
        // A "+" after "||" belongs to the address.
        {"tranzo:TCPIPv4||h+1:2", "h+1:2", "TCPIPv4", "-", "-"},
        {"tranzo:TCPIPv4+a||h+1:2", "h+1:2", "TCPIPv4", "a", "-"},
        {"tranzo:||h:1", "h:1", "-", "-", "-"},
    };
    for (const Case& c : cases) {
        // The dash tells an empty part from an absent one: TCPIPv4++K=V sets the argument to "",
        // while TCPIPv4+ leaves the dash.
        ACE_CString address("-"), driver("-"), argument("-"), options("-");
        ASSERT_EQ(0, tranzo::parseUrl(c.url, address, driver, argument, options)) << c.url;
        EXPECT_STREQ(c.address, address.c_str()) << c.url;
        EXPECT_STREQ(c.driver, driver.c_str()) << c.url;
        EXPECT_STREQ(c.argument, argument.c_str()) << c.url;
        EXPECT_STREQ(c.options, options.c_str()) << c.url;
    }
}

TEST(MessagingUrlTest, BuildThenParseGivesTheParts) {
    // Only the argument starts as a dash, since the empty string expected below would otherwise
    // prove nothing.
    ACE_CString url, address, driver, argument("-"), options;
    ASSERT_EQ(0, tranzo::buildUrl("h:1", nullptr, nullptr, "K=V", url));
    ASSERT_EQ(0, tranzo::parseUrl(url.c_str(), address, driver, argument, options));
    EXPECT_STREQ("h:1", address.c_str());
    EXPECT_STREQ("TCPIPv4", driver.c_str());
    EXPECT_STREQ("", argument.c_str());
    EXPECT_STREQ("K=V", options.c_str());
}

int parse(const std::string& url) {
    ACE_CString address, driver, argument, options;
    return tranzo::parseUrl(url.c_str(), address, driver, argument, options);
}

TEST(MessagingUrlTest, Limits) {
    const std::string prefix = "tranzo:TCPIPv4+";
    const std::string tail = "||h:1";
    // 3071 characters parse, 3072 do not; the filler is the driver argument.
    EXPECT_EQ(0, parse(prefix + std::string(3071 - prefix.size() - tail.size(), 'a') + tail));
    // The prefix has 15 characters and the tail 5, so the filler is 3051 long above and 3052 here.
    EXPECT_EQ(-1, parse(prefix + std::string(3072 - prefix.size() - tail.size(), 'a') + tail));
    EXPECT_EQ(-1, parse(std::string(3072, 'h')));
    // A bare address is bound only by the limit of the whole URL, not by the 1023 characters
    // allowed after "||".
    EXPECT_EQ(0, parse(std::string(3071, 'h')));
    EXPECT_EQ(0, parse("tranzo:X||" + std::string(1023, 'h')));
    EXPECT_EQ(-1, parse("tranzo:X||" + std::string(1024, 'h')));
    // An empty address is refused, and a single bar does not end the driver part.
    EXPECT_EQ(-1, parse("tranzo:X||"));
    EXPECT_EQ(-1, parse("tranzo:X|h:1"));
    ACE_CString address, driver, argument, options;
    EXPECT_EQ(-1, tranzo::parseUrl(nullptr, address, driver, argument, options));
}

}  // namespace
