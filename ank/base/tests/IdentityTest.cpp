// User names by the built-in defaults, the identity library's trust checks
// and dispatch, and the password file. Process-wide state (parameters, the
// identity table) makes every case run in a child.
#include "ank/base/tests/InChild.h"

#include "ank/base/accounts/identity.h"
#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

std::string identityTestMyAccount() { return getpwuid(geteuid())->pw_name; }

class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        // Under TMPDIR: a fresh child's own folder goes with the one its parent removes.
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/ankid.XXXXXX";
        ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0); }
    std::string dir_;
};

void setUserDomains(const char* list) {
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    qrtParams[QRT_USER_DOMAIN_].paramValue = list ? strdup(list) : nullptr;
}

TEST(IdentityDefaults, QrtUserNamesByDomainList) {
    ankbase_test::runInChild([] {
        unsetenv("QRT_ACCOUNT_MAP");
        const std::string me = identityTestMyAccount();
        const struct {
            const char* list;
            int keep;
            std::string expected;
        } cases[] = {{".", 0, me}, {".", 1, ".\\" + me}, {"CORP", 0, ".\\" + me}, {"CORP .", 0, me}};
        for (const auto& c : cases) {
            setUserDomains(c.list);
            setKeepDomain4BaseCmd_(c.keep);
            char name[64] = "x";
            EXPECT_EQ(defGetQrtUser(name, sizeof(name)), 0);
            EXPECT_EQ(name, c.expected) << c.list << " keep " << c.keep;
            EXPECT_STREQ(std::getenv("QRT_EXECUTE_DOMAIN"), ".");
            EXPECT_EQ(qrtUserByUid_(static_cast<int>(geteuid()), name, sizeof(name)),
                      std::strchr(c.list, '.') ? 0 : -1);
        }
        setKeepDomain4BaseCmd_(0);
        EXPECT_EQ(setKeepDomain4BaseCmd_(2), 3);
        EXPECT_EQ(setKeepDomain4BaseCmd_(1), 0) << "the value 2 changed nothing";
        setKeepDomain4BaseCmd_(0);

        setUserDomains(".");
        char small[2];
        EXPECT_EQ(defGetQrtUser(small, sizeof(small)), 3);
        EXPECT_EQ(defGetQrtUserByName_("u", nullptr, small, sizeof(small)), 3);
        char name[64];
        EXPECT_EQ(defGetQrtUserByName_("u", "OTHER", name, sizeof(name)), 0);
        EXPECT_STREQ(name, "OTHER\\u");
        EXPECT_STREQ(stripUserDomain_(".\\u"), "u");
        EXPECT_STREQ(stripUserDomain_("OTHER\\u"), "OTHER\\u");
    });
}

TEST(IdentityDefaults, AccountMapLowersTheName) {
    ankbase_test::runInChild([] {
        setUserDomains(".");
        setenv("QRT_ACCOUNT_MAP", "LowerCase", 1);
        char name[64];
        ASSERT_EQ(defGetQrtUser(name, sizeof(name)), 0);
        for (const char* c = name; *c; ++c) EXPECT_FALSE(std::isupper(static_cast<unsigned char>(*c))) << name;
    });
}

TEST(IdentityDefaults, OsNamesAndIds) {
    ankbase_test::runInChild([] {
        unsetenv("QRT_EXECUTE_DOMAIN");
        const std::string me = identityTestMyAccount();
        char name[40], domain[40];
        setUserDomains(nullptr);
        EXPECT_EQ(defGetOSUserName("dom\\u", name, sizeof(name), domain, sizeof(domain)), 0);
        EXPECT_STREQ(name, "u");
        EXPECT_STREQ(domain, "dom");
        EXPECT_EQ(defGetOSUserName(me.c_str(), name, sizeof(name), domain, sizeof(domain)), 29);

        setUserDomains(".");
        ASSERT_EQ(defGetOSUserName(me.c_str(), name, sizeof(name), domain, sizeof(domain)), 0);
        EXPECT_EQ(name, me);
        EXPECT_STREQ(domain, ".");
        EXPECT_EQ(defGetOSUserName("no-such-account-108", name, sizeof(name), domain, sizeof(domain)), 29);
        int uid = 0;
        EXPECT_EQ(defGetOSUid_(me.c_str(), &uid), 0);
        EXPECT_EQ(uid, static_cast<int>(geteuid()));
        EXPECT_EQ(defGetOSUid_(("OTHER\\" + me).c_str(), &uid), 29);
        EXPECT_EQ(uid, -1);
        char* found = findUserDomain_(me.c_str());
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found, ".");
        std::free(found);
    });
}

std::string copyLibrary(const std::string& dir, mode_t mode) {
    const std::string path = dir + "/ankid.so";
    std::ifstream in(ANKBASE_IDLIB_STUB, std::ios::binary);
    std::ofstream out(path, std::ios::binary);
    out << in.rdbuf();
    out.close();
    chmod(path.c_str(), mode);
    return path;
}

TEST_F(TempDir, LibraryTrustChecks) {
    const std::string path = copyLibrary(dir_, 0755);
    const std::string me = identityTestMyAccount();
    const struct {
        mode_t mode;
        const char* admin;
        int trusted;
        const char* text;
    } cases[] = {
        {0755, me.c_str(), 1, nullptr},
        {0757, me.c_str(), 0, "allow all access"},
        {0775, me.c_str(), 0, "others has write permission"},
        {0755, "not-the-owner", 0, "it must be owned by admin."},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        ankbase_test::StderrToFile log(dir_ + "/log");
        EXPECT_EQ(idLibTrusted_(path.c_str(), c.admin), c.trusted) << std::oct << c.mode;
        const std::string text = log.text();
        log.restore();
        if (c.text) {
            EXPECT_NE(text.find(c.text), std::string::npos) << text;
        }
    }
}

void expectEveryDispatchRefused() {
    char buffer[64];
    int uid = 0;
    const int results[] = {qrtUser_(buffer, sizeof(buffer)),
                           qrtUserByName_("u", ".", buffer, sizeof(buffer)),
                           qrtUserByUid_(0, buffer, sizeof(buffer)),
                           osUserName_("u", buffer, 32, buffer + 32, 32),
                           osUid_("u", &uid)};
    for (int result : results) EXPECT_EQ(result, -1);
    EXPECT_EQ(qserrno, 83);
    EXPECT_EQ(getQrtUser_(buffer, sizeof(buffer)), 83);
}

TEST_F(TempDir, RefusedLibrariesFailEveryDispatch) {
    const struct {
        mode_t mode;
        bool foreignOwner;
    } cases[] = {{0757, false}, {0775, false}, {0755, true}};
    for (const auto& c : cases) {
        const std::string path = copyLibrary(dir_, c.mode);
        if (c.foreignOwner && geteuid() == 0) {
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }
        // As a plain user the file is the test user's own: refused as well.
        if (c.foreignOwner || geteuid() == 0) {
            const std::string dir = dir_;
            ankbase_test::runInFreshChild([&] {
                ASSERT_EQ(initenv_(nullptr, nullptr), 0);
                qrtParams[QRT_SERVERDIR_].paramValue = strdup(dir.c_str());
                expectEveryDispatchRefused();
            });
        }
    }
}

TEST_F(TempDir, TrustedLibraryAnswersThroughItsExports) {
    if (geteuid() != 0) GTEST_SKIP() << "the library must be owned by root";
    copyLibrary(dir_, 0755);
    const std::string dir = dir_;
    ankbase_test::runInFreshChild([&] {
        ASSERT_EQ(initenv_(nullptr, nullptr), 0);
        qrtParams[QRT_SERVERDIR_].paramValue = strdup(dir.c_str());
        char buffer[64];
        ASSERT_EQ(qrtUser_(buffer, sizeof(buffer)), 0);
        EXPECT_STREQ(buffer, "lib-user");
        ASSERT_EQ(getQrtUserByUid_(0, buffer, sizeof(buffer)), 0);
        EXPECT_STREQ(buffer, "lib-user");
        char name[32], domain[32];
        ASSERT_EQ(osUserName_("x", name, sizeof(name), domain, sizeof(domain)), 0);
        EXPECT_STREQ(domain, "LIBDOM");
        int uid = 0;
        ASSERT_EQ(osUid_("x", &uid), 0);
        EXPECT_EQ(uid, 4242);
    });
}

TEST_F(TempDir, NoLibraryInstallsTheDefaults) {
    const std::string dir = dir_;
    ankbase_test::runInFreshChild([&] {
        setUserDomains(".");
        qrtParams[QRT_SERVERDIR_].paramValue = strdup(dir.c_str());
        char buffer[64];
        ASSERT_EQ(qrtUser_(buffer, sizeof(buffer)), 0);
        EXPECT_EQ(buffer, identityTestMyAccount());
    });
}

// ---- Password file ----

void writeRecords(const std::string& path, mode_t mode) {
    std::ofstream out(path, std::ios::binary);
    const char* rows[][2] = {{"alice", "secret-a"}, {"Bob", "secret-b"}};
    for (const auto& row : rows) {
        char record[128] = {0};
        std::strncpy(record, row[0], 63);
        std::strncpy(record + 64, row[1], 63);
        out.write(record, sizeof(record));
    }
    out.close();
    chmod(path.c_str(), mode);
}

int g_pauses = 0;
void countPause(int milliseconds) {
    EXPECT_EQ(milliseconds, 1000);
    ++g_pauses;
}

TEST_F(TempDir, PasswordFile) {
    const std::string dir = dir_;
    ankbase_test::runInChild([&] {
        ASSERT_EQ(initenv_(nullptr, nullptr), 0);
        qrtParams[ANK_QRT_CONFDIR_].paramValue = strdup(dir.c_str());
        setQrtUserPassPause_(countPause);
        const std::string path = dir + "/passwd.qrtuser";

        // Missing: 11 attempts, 10 pauses between them.
        ankbase_test::StderrToFile log(dir + "/log");
        EXPECT_EQ(getQrtUserPass_("alice"), nullptr);
        EXPECT_EQ(g_pauses, 10);
        EXPECT_NE(log.text().find("doesn't exist"), std::string::npos);

        writeRecords(path, 0600);
        char* pass = getQrtUserPass_("BOB");
        ASSERT_NE(pass, nullptr);
        EXPECT_STREQ(pass, "secret-b");
        std::free(pass);
        pass = getQrtUserPass_("carol");
        ASSERT_NE(pass, nullptr);
        EXPECT_EQ(std::string(pass, 64), std::string(64, '\0'));
        std::free(pass);

        // Readable by others: refused without reading.
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        EXPECT_EQ(getQrtUserPass_("alice"), nullptr);
        EXPECT_NE(log.text().find("has unsafe owner or mode"), std::string::npos);
        // Owned by another account (only root can make one): refused.
        if (geteuid() == 0) {
            ASSERT_EQ(chmod(path.c_str(), 0600), 0);
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
            EXPECT_EQ(getQrtUserPass_("alice"), nullptr);
        }
        log.restore();
    });
}

}  // namespace
