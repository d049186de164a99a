// The tools' formatting and input checks.
#include "CLI_R/common/CliImplRegistry.h"
#include "CLI_R/common/CliUtil.h"

#include "testing/ErrorExpectations.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace {

CliUsageSpec usage() {
    CliUsageSpec spec;
    spec.usageText = "Usage: t\n";
    spec.usageId = 7;
    return spec;
}

TEST(CliUtilTest, FitWidthCutsWithAStar) {
    EXPECT_EQ("abcd*", CliUtil::fitWidth("abcdefgh", 5));
    EXPECT_EQ("abcde", CliUtil::fitWidth("abcde", 5));
    EXPECT_EQ("1234*", CliUtil::fitWidth(123456u, 5));
}

TEST(CliUtilTest, SizeTexts) {
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {-1, "-"},
        {0, "0 byte"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {1023, "1023 bytes"},
        {1024, "1024 bytes (1.00 KB)"},
        {999999, "999999 bytes (976.56 KB)"},
        {1000000, "1000000 bytes (0.95 MB)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second, CliUtil::sizeText(c.first)) << c.first;
}

TEST(CliUtilTest, TimesBelowOneSecondAreMissing) {
    EXPECT_EQ("-", CliUtil::formatTime(0));
    EXPECT_EQ("-", CliUtil::formatTimeMs(0, 5000));
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // 2021-03-05 14:02:09 UTC
    EXPECT_EQ("Mar 05 14:02:09.120", CliUtil::formatTimeMs(1614952929, 120999));
    EXPECT_EQ("Mar  5 14:02:09 ", CliUtil::formatTime(1614952929));
}

TEST(CliUtilTest, NumberInRange) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"1", true},      {"4294967295", true}, {"0", false}, {"4294967296", false}, {"+5", false},
        {"1 ", false},    {"", false},          {"-1", false}, {"99999999999", false}, {"0000000001", true},
        {"00000000001", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second, CliUtil::isNumberInRange(c.first, 4294967295u, 1)) << c.first;
    EXPECT_EQ(-1, CliUtil::toNumberInRange("11", 10, 0));
    EXPECT_EQ(10, CliUtil::toNumberInRange("10", 10, 0));
}

TEST(CliUtilTest, SessionAndTaskIdsRaiseWithTheirRange) {
    EXPECT_EQ(12u, CliUtil::getSessionId("12", 4294967295u, 1, usage()));
    const RaisedError session = raisedBy([] { CliUtil::getSessionId("0", 4294967295u, 1, usage()); });
    EXPECT_EQ(code(0x8700c3ad), session.code);
    EXPECT_EQ((std::vector<std::string>{"0", "1", "4294967295", "7", "Usage: t\n"}), session.arguments);
    EXPECT_EQ(code(0x8700c3ae), raisedBy([] { CliUtil::getTaskId("x", 4294967295u, 1, usage()); }).code);
}

TEST(CliUtilTest, AppNameAllIsReservedInAnyCase) {
    for (const char* name : {"ALL", "All", "all"}) {
        const RaisedError raised = raisedBy([&] { CliUtil::checkAppName(name, usage()); });
        EXPECT_EQ(code(0x8700c3bb), raised.code) << name;
        EXPECT_EQ((std::vector<std::string>{name, "7", "Usage: t\n"}), raised.arguments);
    }
    EXPECT_NE(0, CliUtil::checkAppName("all1", usage()));
    EXPECT_EQ(0, CliUtil::checkAppName("", usage()));
}

TEST(CliUtilTest, Tokenize) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"a:b:", {"a", "b", ""}}, {"a:b", {"a", "b"}}, {"::a::b", {"a", "b"}}, {"", {}}, {":::", {}}, {"a::", {"a", ""}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> tokens;
        CliUtil::tokenize(c.first, tokens, ":");
        EXPECT_EQ(c.second, tokens) << c.first;
    }
}

void writeBytes(const std::string& path, size_t size, char fill) {
    std::ofstream out(path, std::ios::binary);
    std::string block(1 << 20, fill);
    for (size_t left = size; left > 0;) {
        const size_t now = std::min(left, block.size());
        out.write(block.data(), static_cast<std::streamsize>(now));
        left -= now;
    }
}

TEST(CliUtilTest, InputFileLimitsAndErrors) {
    testing_util::TempDir dir;
    const std::string largest = dir.file("largest");
    writeBytes(largest, CliUtil::MAX_INPUT_FILE_SIZE, 'a');
    EXPECT_EQ(0, raisedBy([&] { CliUtil::checkInputFile(largest, usage()); }).code);
    std::vector<unsigned char> content;
    CliUtil::readInputFile(largest, usage(), content);
    ASSERT_EQ(CliUtil::MAX_INPUT_FILE_SIZE + 1, content.size());
    EXPECT_EQ('a', content[CliUtil::MAX_INPUT_FILE_SIZE - 1]);
    EXPECT_EQ(0, content.back());

    const std::string tooLarge = dir.file("tooLarge");
    writeBytes(tooLarge, CliUtil::MAX_INPUT_FILE_SIZE + 1, 'b');
    const RaisedError large = raisedBy([&] { CliUtil::checkInputFile(tooLarge, usage()); });
    EXPECT_EQ(code(0x8700c397), large.code);
    EXPECT_EQ((std::vector<std::string>{tooLarge, "20971520", "7", "Usage: t\n"}), large.arguments);

    const std::string empty = dir.file("empty");
    writeBytes(empty, 0, 'c');
    EXPECT_EQ(code(0x8700c396), raisedBy([&] { CliUtil::readInputFile(empty, usage(), content); }).code);
    EXPECT_EQ(code(0x8700c393), raisedBy([&] { CliUtil::checkInputFile(dir.path(), usage()); }).code);
    const RaisedError missing = raisedBy([&] { CliUtil::checkInputFile(dir.file("none"), usage()); });
    EXPECT_EQ(code(0x8700c392), missing.code);
    ASSERT_EQ(4u, missing.arguments.size());
    EXPECT_EQ("No such file or directory", missing.arguments[1]);
    if (::geteuid() != 0) {
        const std::string unreadable = dir.file("unreadable");
        writeBytes(unreadable, 3, 'd');
        ::chmod(unreadable.c_str(), 0);
        EXPECT_EQ(code(0x8700c394), raisedBy([&] { CliUtil::checkInputFile(unreadable, usage()); }).code);
    }
}

struct NamedImpl : ICliImpl {
    explicit NamedImpl(std::string name) : name(std::move(name)) {}
    void getUserInput(CliCmdLine&) override {}
    void prepareInput() override {}
    void checkUsage(CliCmdLine&) override {}
    CliUsageSpec& getUsageSpec() override { return spec; }
    int executeSubCmd(CliSoapProxy&) override { return 0; }
    std::string name;
    CliUsageSpec spec;
};

CliImplRegistration createRegistration("create", [] { return new NamedImpl("create"); });
CliImplRegistration runRegistration("run", [] { return new NamedImpl("run"); });

TEST(CliImplRegistryTest, LooksUpIgnoringCase) {
    for (const char* name : {"create", "CREATE", "Run"}) {
        std::unique_ptr<ICliImpl> impl(CliImplRegistry::instance().create(name));
        ASSERT_TRUE(impl) << name;
        EXPECT_EQ(0, strcasecmp(name, static_cast<NamedImpl*>(impl.get())->name.c_str()));
    }
    EXPECT_EQ(nullptr, CliImplRegistry::instance().create("fetch"));
}

}  // namespace

TEST(CliUtilTest, ATlsFaultGivesTheLibrarysReasonsWithoutCodes) {
    struct Case {
        const char* fault;
        const char* detail;
        const char* reason;
    } cases[] = {
        {"SSL_ERROR_SSL\nerror:0A000086:SSL routines::certificate verify failed", "", "certificate verify failed"},
        {"SSL/TLS error", "SSL certificate host name mismatch", "SSL certificate host name mismatch"},
        {"SSL_ERROR_SSL\nerror:0A000412:SSL routines::sslv3 alert bad certificate\nerror:0A000417:SSL "
         "routines::sslv3 alert illegal parameter",
         "", "sslv3 alert bad certificate, sslv3 alert illegal parameter"},
        {"SSL/TLS error", "", "the handshake failed"},
        {"", "", "the handshake failed"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.reason, CliUtil::tlsFailureReason(c.fault, c.detail)) << c.fault;
}
