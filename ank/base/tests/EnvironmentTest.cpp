/*
 * Checks the support code around the process environment: the logger's message format, the texts
 * for error numbers, the copying of paired settings, the scanning of configuration text, and
 * initenv_ with the user-name calls that follow it. The cases share the global qserrno, which both
 * the logger and qrtSysMsg_ read. The initenv_ case runs through runInChild because it changes
 * environment variables and fills a main table that is read only once.
 */
#include "ank/base/tests/InChild.h"
#include "ank/base/conf/confscan.h"
#include "ank/base/accounts/identity.h"
#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

TEST(Environment, LoggerExpandsTheFirstErrorTokenAndKeepsErrno) {
    // The process id in the name keeps test processes running at the same time from sharing a
    // file.
    std::string path = "/tmp/ankbase_log_" + std::to_string(getpid());
    std::string written;
    {
        ankbase_test::StderrToFile log(path);
        // The two error numbers differ in source: %M takes its text from qserrno, %m from errno.
        // Only the first token in a format is replaced, so the first message keeps its "%m" as
        // plain text.
        qserrno = 46;
        errno = ENOENT;
        logMessage_(LOG_ERR, "%s: %M and %m", "lookup");
        EXPECT_EQ(errno, ENOENT);
        errno = EACCES;
        logMessage_(LOG_DEBUG1, "%s: %m, 100%%", "open");
        EXPECT_EQ(errno, EACCES);
        written = log.text();
    }
    std::remove(path.c_str());
    // "<time> <pid>:<tid> <level> 7.02 <text>"
    const std::string stamp = "[A-Z][a-z]{2} [ 0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4} [0-9]+:[0-9]+ ";
    EXPECT_TRUE(testing_util::regexMatch(written, testing_util::Regex(stamp + "3 7\\.02 lookup: Bad host name and %m\n" + stamp +
                                                     "8 7\\.02 open: " + std::strerror(EACCES) + ", 100%\n")))
        << written;
}

TEST(Environment, ErrorTexts) {
    const struct {
        int number;
        const char* text;
    } cases[] = {{1, "XDR operation error"}, {23, "Memory allocation failed"}, {90, "Bad resource name"},
                 {65, "Error 65"},           {124, "Error 124"},               {-1, "Error -1"}};
    // A number without a text of its own gets "Error" and the number, whether it is negative or,
    // like 65, lies between numbers that have one.
    for (const auto& c : cases) {
        qserrno = c.number;
        EXPECT_STREQ(qrtSysMsg_(), c.text);
    }
    qserrno = 0;
}

TEST(Environment, SettingCopyAndTextScanning) {
    char* a = strdup("first");
    char* b = nullptr;
    // With only the first set, the second receives a copy. With both set, the second wins and the
    // first becomes a separate copy of it, so each is freed on its own.
    EXPECT_EQ(syncParamPair_(&a, &b), 0);
    EXPECT_STREQ(b, "first");
    std::free(b);
    b = strdup("second");
    EXPECT_EQ(syncParamPair_(&a, &b), 0);
    EXPECT_STREQ(a, "second");
    EXPECT_NE(a, b);
    std::free(a);
    std::free(b);

    // A # inside quotes is kept, while a comment goes together with the blanks before it. A
    // backslash at the line's end joins the next line with a space, hence three blanks between
    // "one" and "two". An empty line gives "", and only the end of the file gives null.
    const char text[] = "KEY=\"a # b\" # comment\n  one \\\n two\t\n\nlast";
    FILE* in = fmemopen(const_cast<char*>(text), sizeof(text) - 1, "r");
    ASSERT_NE(in, nullptr);
    EXPECT_STREQ(readConfLine_(in, 1), "KEY=\"a # b\"");
    EXPECT_STREQ(readConfLine_(in, 1), "  one   two");
    EXPECT_STREQ(readConfLine_(in, 1), "");
    EXPECT_STREQ(readConfLine_(in, 1), "last");
    EXPECT_EQ(readConfLine_(in, 1), nullptr);
    std::fclose(in);

    std::string words = "  alpha\tbeta  ";
    char* cursor = &words[0];
    EXPECT_STREQ(nextWord_(&cursor), "alpha");
    EXPECT_STREQ(nextWord_(&cursor), "beta");
    EXPECT_EQ(nextWord_(&cursor), nullptr);
}

TEST(Environment, InitenvReadsTheEnvironmentOnceAndNamesTheUser) {
    ankbase_test::runInChild([] {
        setenv("QRT_USER_DOMAIN", "CORP:.", 1);
        setenv("QRT_UNIT_FOR_LIMITS", "G", 1);
        unsetenv("ANK_CONFDIR");
        ASSERT_EQ(initenv_(nullptr, nullptr), 0);
        EXPECT_STREQ(qrtParams[QRT_USER_DOMAIN_].paramValue, "CORP:.");
        // The prefix is matched without regard to case and removed with its backslash; a domain
        // that is not in the setting stays in the name.
        EXPECT_STREQ(stripUserDomain_("corp\\alice"), "alice");
        EXPECT_STREQ(stripUserDomain_("OTHER\\bob"), "OTHER\\bob");
        setenv("QRT_USER_DOMAIN", "changed", 1);
        struct config_param mine[] = {{"QRT_USER_DOMAIN", nullptr}, {nullptr, nullptr}};
        EXPECT_EQ(initenv_(mine, nullptr), 0);
        EXPECT_STREQ(mine[0].paramValue, "changed") << "a caller's table is filled at every call";
        EXPECT_STREQ(qrtParams[QRT_USER_DOMAIN_].paramValue, "CORP:.") << "the main table is read once";
        char user[64];
        EXPECT_EQ(getQrtUserByUid_(0, user, sizeof(user)), 0);
        EXPECT_STREQ(user, "root");
        EXPECT_EQ(getQrtUser_(user, sizeof(user)), 0);
        EXPECT_EQ(getQrtUser_(user, 2), 3) << "a name that does not fit is refused";
    });
}

}  // namespace
