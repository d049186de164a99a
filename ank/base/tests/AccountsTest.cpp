// The passwd file, groups and home folders from the account database, the
// administrator test, password log-ons and the account functions Linux
// leaves to its own tools.
#include "ank/base/tests/InChild.h"

#include "ank/base/accounts/accounts.h"
#include "ank/base/accounts/identity.h"
#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

std::string accountsTestMyAccount() { return getpwuid(geteuid())->pw_name; }

void useLocalDomain() {
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    qrtParams[QRT_USER_DOMAIN_].paramValue = strdup(".");
}

TEST(Accounts, PasswdFileLines) {
    char tmpl[] = "/tmp/ankpw.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    {
        std::ofstream out(dir + "/passwd");
        out << "full:pw:500:20:A User:/home/full:/bin/sh\n"
            << "short:x:501:21\n"
            << "second:pw:500:22:x:/h:/bin/bash\n"
            << "long:" << std::string(1500, 'c') << "\n"
            << "last:y:7:8:c:/d:/bin/zsh";
    }
    ankbase_test::runInChild([&] {
        ASSERT_EQ(initenv_(nullptr, nullptr), 0);
        qrtParams[QRT_CONFDIR_].paramValue = strdup(dir.c_str());
        EXPECT_EQ(passwdFileExists(), 1);
        PasswdRecord* r = search_for(0, "full");
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->pw_shell, "/bin/sh") << "no newline in the last field";
        EXPECT_STREQ(r->pw_gecos, "A User");
        EXPECT_EQ(r->pw_uid, 500);
        EXPECT_EQ(r->pw_gid, 20);
        r = search_for(0, "short");
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->pw_gid, 21);
        EXPECT_STREQ(r->pw_gecos, "");
        EXPECT_STREQ(r->pw_dir, "");
        EXPECT_STREQ(r->pw_shell, "");
        r = search_for(500, nullptr);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->pw_name, "full") << "the first line of that id";
        r = search_for(0, "last");
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->pw_shell, "/bin/zsh");
        // A 1500-character line is read as two pieces of at most 1023
        // characters: the first keeps the name, the rest is a line of its own.
        r = search_for(0, "long");
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(std::strlen(r->pw_passwd), 1023u - 5u);
        r = search_for(0, std::string(1500 - (1023 - 5), 'c').c_str());
        ASSERT_NE(r, nullptr) << "the rest of the long line is parsed as a line";
        EXPECT_EQ(search_for(0, "nobody-here"), nullptr);
        EXPECT_EQ(search_for(0, "FULL"), nullptr) << "names match exactly";
    });
    ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

TEST(Accounts, PasswdFromTheAccountWithoutAFile) {
    ankbase_test::runInChild([] {
        useLocalDomain();
        qrtParams[QRT_CONFDIR_].paramValue = strdup("/nonexistent-108");
        EXPECT_EQ(passwdFileExists(), 0);
        setenv("TMPDIR", "/tmp", 1);
        PasswdRecord* r = getPasswdByName_(accountsTestMyAccount().c_str());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->pw_name, accountsTestMyAccount());
        EXPECT_EQ(r->pw_uid, static_cast<int>(geteuid()));
        EXPECT_EQ(r->pw_gid, 0);
        EXPECT_STREQ(r->pw_dir, "/tmp");
        r = getPasswdHomeChecked_(accountsTestMyAccount().c_str());
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->pw_dir, getpwuid(geteuid())->pw_dir);
        EXPECT_EQ(getPasswdChecked_("no-such-account-108"), nullptr);
        EXPECT_EQ(qserrno, 29);
        EXPECT_EQ(getQrtUid_(), static_cast<int>(geteuid()));
        char host[256];
        getCurrentComputer_(host);
        for (const char* c = host; *c; ++c) EXPECT_FALSE(std::isupper(static_cast<unsigned char>(*c)));
    });
}

// In this process, so that the leak checker of the sanitizer build sees a
// first record whose texts were not freed by the second call.
TEST(Accounts, GroupRecordsAreReplacedByTheNextCall) {
    // Two groups of the account database, the one with most members first.
    std::string first, second;
    size_t most = 0;
    setgrent();
    while (struct group* g = getgrent()) {
        size_t members = 0;
        while (g->gr_mem[members]) ++members;
        if (first.empty() || members > most) {
            if (!first.empty()) second = first;
            first = g->gr_name;
            most = members;
        } else if (second.empty()) {
            second = g->gr_name;
        }
    }
    endgrent();
    ASSERT_FALSE(second.empty());
    {
        for (const std::string& name : {first, second}) {
            GroupRecord* record = qrt_getgrnam((".\\" + name).c_str());
            ASSERT_NE(record, nullptr) << name;
            struct group* g = getgrnam(name.c_str());
            EXPECT_EQ(record->gr_name, name);
            EXPECT_EQ(record->gr_gid, static_cast<int>(g->gr_gid));
            size_t i = 0;
            for (; g->gr_mem[i]; ++i) {
                ASSERT_NE(record->gr_mem[i], nullptr);
                EXPECT_STREQ(record->gr_mem[i], g->gr_mem[i]);
            }
            EXPECT_EQ(record->gr_mem[i], nullptr);
        }
        EXPECT_EQ(qrt_getgrnam(".\\no-such-group-108"), nullptr);
        EXPECT_EQ(qrt_getgrnam(("OTHER\\" + first).c_str()), nullptr);
    }
}

// A bare name is a group of this computer, also one that no user shares its
// name with (the user names' domain search found no domain for it), and a
// user's name that no group has answers nothing.
TEST(Accounts, ABareGroupNameIsLookedUpAsAGroup) {
    std::string groupOnly;
    setgrent();
    while (struct group* g = getgrent())
        if (!getpwnam(g->gr_name) && std::strlen(g->gr_name) < 40) {
            groupOnly = g->gr_name;
            break;
        }
    endgrent();
    if (groupOnly.empty()) GTEST_SKIP() << "every group here shares its name with a user";
    GroupRecord* record = qrt_getgrnam(groupOnly.c_str());
    ASSERT_NE(record, nullptr) << groupOnly;
    EXPECT_EQ(record->gr_name, groupOnly);
    EXPECT_EQ(record->gr_gid, static_cast<int>(getgrnam(groupOnly.c_str())->gr_gid));

    std::string userOnly;
    setpwent();
    while (struct passwd* p = getpwent())
        if (!getgrnam(p->pw_name)) {
            userOnly = p->pw_name;
            break;
        }
    endpwent();
    if (!userOnly.empty()) { EXPECT_EQ(qrt_getgrnam(userOnly.c_str()), nullptr) << userOnly; }
}

time_t g_now = 1000000;
time_t testClock() { return g_now; }
int g_lookups = 0;
int failingLookup(const char*, char*, size_t) {
    ++g_lookups;
    return -1;
}

TEST(Accounts, HomeCacheAnswersForADay) {
    ankbase_test::runInChild([] {
        useLocalDomain();
        setAccountsClock_(testClock);
        const std::string me = accountsTestMyAccount();
        char home[512];
        ASSERT_EQ(getUserHomeDir(me.c_str(), home, sizeof(home)), 0);
        EXPECT_STREQ(home, getpwuid(geteuid())->pw_dir);
        setHomeDirLookup_(failingLookup);
        g_now += 86399;
        ASSERT_EQ(getUserHomeDir(me.c_str(), home, sizeof(home)), 0) << "fresh for a day";
        EXPECT_EQ(g_lookups, 0);
        g_now += 1;
        EXPECT_EQ(getUserHomeDir(me.c_str(), home, sizeof(home)), -1) << "asked again after a day";
        EXPECT_EQ(g_lookups, 1);
        EXPECT_EQ(getUserProfilePath(me.c_str(), home, sizeof(home)), -1) << "the profile is not cached";
        EXPECT_EQ(getUserHomeDir(nullptr, home, sizeof(home)), -1);
    });
}

TEST(Accounts, AdministratorsOfThisHost) {
    ankbase_test::runInChild([] {
        useLocalDomain();
        struct passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        EXPECT_EQ(isAdminOfHost(nullptr, ".\\LocalSystem"), 1);
        EXPECT_EQ(isAdminOfHost(nullptr, "root"), 1);
        EXPECT_EQ(isAdminOfHost(nullptr, "nobody"), 0);
        char host[256];
        getCurrentComputer_(host);
        EXPECT_EQ(isAdminOfHost(host, "root"), 1);
        EXPECT_EQ(isAdminOfHost("other-host.invalid", "root"), -1);
    });
}

TEST(Accounts, FunctionsLinuxCannotCarry) {
    ankbase_test::runInChild([] {
        useLocalDomain();
        const int notImplemented = static_cast<int>(0x80004001u);
        EXPECT_LT(notImplemented, 0);
        EXPECT_EQ(createLocalAcct("new-user-108", "pw", nullptr), notImplemented);
        EXPECT_EQ(getpwnam("new-user-108"), nullptr) << "no account was made";
        EXPECT_EQ(removeLocalAcct("root", nullptr), notImplemented);
        EXPECT_NE(getpwnam("root"), nullptr);
        EXPECT_EQ(chgUserPasswd("root", "a", "b", "."), notImplemented);
        EXPECT_EQ(isPasswdValid("root", nullptr), 87);
        EXPECT_EQ(isPasswdValid("no-such-account-108", "pw"), 87);
        int count = 5;
        void* list = &count;
        EXPECT_EQ(domainHostEnum("CORP", &count, &list), 0);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(list, nullptr);
    });
}

// Runs a system tool with input on its standard input; its exit status.
int runTool(const std::string& command, const std::string& input = "") {
    FILE* pipe = popen(command.c_str(), "w");
    if (!pipe) return -1;
    fputs(input.c_str(), pipe);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An account made for the test with the system's own tools, removed at the end.
struct TestAccount {
    std::string name = "kelo_pam_" + std::to_string(getpid());
    bool made = runTool("useradd -M -N -s /usr/sbin/nologin " + name + " 2>/dev/null") == 0;
    ~TestAccount() {
        if (made) runTool("userdel " + name + " 2>/dev/null");
    }
};

TEST(Accounts, PasswordLogonsThroughPam) {
    if (geteuid() != 0) GTEST_SKIP() << "making an account and reading its password needs root";
    TestAccount account;
    if (!account.made) GTEST_SKIP() << "useradd cannot make an account here";
    ASSERT_EQ(runTool("chpasswd", account.name + ":right-Pass-1\n"), 0);
    ankbase_test::runInChild([&] {
        useLocalDomain();
        struct Case {
            const char* password;
            const char* accountChange;  // a tool run on the account before the log-on, or null
            int expected;
        } cases[] = {
            {"right-Pass-1", nullptr, 0},
            {"wrong-Pass-1", nullptr, 1326},
            {"", nullptr, 1326},
            {"right-Pass-1", "chage -d 0", 1907},    // the password must be changed first
            {"right-Pass-1", "usermod -e 1", 1326},  // the account expired on 2 January 1970
        };
        for (const Case& c : cases) {
            if (c.accountChange) { ASSERT_EQ(runTool(std::string(c.accountChange) + " " + account.name), 0); }
            EXPECT_EQ(isPasswdValid(account.name.c_str(), c.password), c.expected)
                << c.password << " " << (c.accountChange ? c.accountChange : "");
        }
    });
}

}  // namespace
