// Logon through the real libguard and default plug-in, against the fake
// daemon whose server side is the same plug-in over a users folder; and the
// rule that no program carries this library together with librud.so.
#include "testing/ElfNeeded.h"
#include "ank/install/hux/rud/tests/RudClientFixture.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>

using testing_util::RudkdFake;
using testing_util::ScopedEnv;
using testing_util::TempDir;

namespace {

struct RudLogonTestHandleCloser {
    void operator()(RudHandle* handle) const { rud_close(handle); }
};
using RudLogonTestHandle = std::unique_ptr<RudHandle, RudLogonTestHandleCloser>;

void copyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
}

// A users folder with alice/secret, and a library folder (ANK_LIBDIR)
// holding the default plug-in as sec_ank_default.so and as sec_rudtest.so
// (a name libguard's own folder does not have); x.so lies beside it.
struct SecurityLayout {
    TempDir base;
    std::string users, libDir;
    SecurityLayout() : users(base.file("users")), libDir(base.file("lib")) {
        ::mkdir(users.c_str(), 0700);
        ::mkdir(libDir.c_str(), 0700);
        const std::string command = "printf '%s\\n' secret | '" + std::string(ANKDEFAULT_PASSWD) + "' '" + users +
                                    "' alice >/dev/null";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("ankdefault_passwd failed");
        copyFile(ANK_DEFAULT_PLUGIN, libDir + "/sec_ank_default.so");
        copyFile(ANK_DEFAULT_PLUGIN, libDir + "/sec_rudtest.so");
        copyFile(ANK_DEFAULT_PLUGIN, base.file("x.so"));
    }
    RudkdFake::Options fakeOptions() const {
        RudkdFake::Options options;
        options.pluginPath = libDir + "/sec_ank_default.so";
        options.pluginConf = users;
        options.env["ANK_LIBDIR"] = libDir;
        return options;
    }
};

const char kScript[] = "92 auth\n108 auth\n";

// An expired credential: its expiry cannot be read.
const char kExpired[] = "alice\"not a time\"QUJD\"AAAAAAAAAAAAAAAAAAAAAA==";

}  // namespace

// Runs first: every load failure leaves the plug-in unloaded for the next try.
TEST(RudLogonLoad, FailedLoadsGive49AndTheLibraryFolderIsTheSecondAttempt) {
    SecurityLayout layout;
    RudkdFake fake(kScript, layout.fakeOptions());
    TempDir noConf;
    ScopedEnv envDir("ANK_ENVDIR", noConf.path().c_str());
    ScopedEnv libDir("ANK_LIBDIR", layout.libDir.c_str());
    RudLogonTestHandle handle(rud_test::openOn(fake));
    ASSERT_TRUE(handle);

    rudSetDefaultSecPlugin_("sec_rud_absent");
    {
        ScopedEnv plugin("ANK_SEC_PLUGIN", nullptr);
        rud_errno = 0;
        EXPECT_EQ(-1, rud_logon(handle.get(), "alice", "secret", nullptr)) << "no default plug-in is no success";
        EXPECT_EQ(49, rud_errno);
    }
    rudSetDefaultSecPlugin_(nullptr);
    for (const char* name : {"sec_rud_missing", "../x"}) {
        SCOPED_TRACE(name);
        ScopedEnv plugin("ANK_SEC_PLUGIN", name);
        rud_errno = 0;
        EXPECT_EQ(-1, rud_logon(handle.get(), "alice", "secret", nullptr));
        EXPECT_EQ(49, rud_errno);
    }
    EXPECT_TRUE(fake.hexLines().empty()) << "nothing sent without a plug-in";

    ScopedEnv plugin("ANK_SEC_PLUGIN", "sec_rudtest");
    EXPECT_EQ(0, rud_logon(handle.get(), "alice", "secret", nullptr)) << rud_errno;
    EXPECT_EQ(1u, fake.messages(92).size());
    EXPECT_EQ(0, rud_logoff(handle.get()));
    rudLibCleanup_();
}

class RudLogon : public ::testing::Test {
protected:
    void SetUp() override {
        rud_test::useTestHosts();
        fake.reset(new RudkdFake(kScript, layout.fakeOptions()));
        plugin.reset(new ScopedEnv("ANK_SEC_PLUGIN", (layout.libDir + "/sec_ank_default").c_str()));
    }
    void TearDown() override {
        fake.reset();
        rudLibCleanup_();
    }
    SecurityLayout layout;
    TempDir noConf;
    ScopedEnv envDir{"ANK_ENVDIR", noConf.path().c_str()};
    ScopedEnv libDir{"ANK_LIBDIR", layout.libDir.c_str()};
    std::unique_ptr<ScopedEnv> plugin;
    std::unique_ptr<RudkdFake> fake;
};

TEST_F(RudLogon, PasswordsCredentialsRefreshAndLogoff) {
    RudLogonTestHandle handle(rud_test::openOn(*fake));
    ASSERT_TRUE(handle);
    EXPECT_EQ(0, rud_logoff(handle.get())) << "never logged on";
    EXPECT_TRUE(fake->hexLines().empty()) << "and nothing sent";

    char* credential = strdup(kExpired);
    rud_errno = 0;
    EXPECT_EQ(-1, rud_logon(handle.get(), "alice", nullptr, &credential));
    EXPECT_EQ(66, rud_errno) << "an expired credential without a password";
    EXPECT_TRUE(fake->hexLines().empty()) << "refused before anything is sent";
    rud_free_string(&credential);

    EXPECT_EQ(-1, rud_logon(handle.get(), "alice", "wrong", nullptr));
    EXPECT_EQ(43, rud_errno);

    ASSERT_EQ(0, rud_logon(handle.get(), "alice", "secret", &credential)) << rud_errno;
    ASSERT_NE(nullptr, credential);
    EXPECT_STRNE("", credential);
    EXPECT_EQ(-1, rud_logon(handle.get(), "alice", "secret", nullptr));
    EXPECT_EQ(50, rud_errno);

    char* user = nullptr;
    ASSERT_EQ(0, rud_getlogonuser(handle.get(), &user)) << rud_errno;
    EXPECT_STREQ("alice", user);
    rud_free_string(&user);

    char* fresh = nullptr;
    ASSERT_EQ(0, rud_refreshcredential(handle.get(), &fresh)) << rud_errno;
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(1u, fake->messages(108).size());
    rud_free_string(&fresh);
    rud_free_string(&credential);

    ASSERT_EQ(0, rud_logoff(handle.get())) << rud_errno;
    EXPECT_EQ(1u, fake->messages(94).size());
    EXPECT_EQ(nullptr, rudBackupPassword_(handle->backup)) << "the saved password is gone after logoff";
    EXPECT_EQ(-1, rud_refreshcredential(handle.get(), &fresh));
    EXPECT_EQ(45, rud_errno);
}

TEST_F(RudLogon, RecoveryLogsOnAgainBeforeRegistering) {
    const std::string registered = rud_test::bodyHex([](XDR* xdrs, PacketHeader* h) {
        rud_clientreg_t reg{const_cast<char*>("me"), const_cast<char*>(""), nullptr, 0, 0};
        rud_allocinfolist_t allocs{};
        rud_containerinfolist_t containers{};
        rud_reclaimlist_t reclaims{};
        return xdr_rud_clientreg_(xdrs, &reg, h) && xdr_rud_allocinfolist_(xdrs, &allocs, h) &&
               xdr_rud_containerinfolist_(xdrs, &containers, h) && xdr_rud_reclaimlist_(xdrs, &reclaims, h);
    });
    const std::string script = std::string(kScript) + "4 reply body=" + registered + "\n";
    fake->setScript(script);
    RudLogonTestHandle handle(rud_test::openOn(*fake, 5));
    ASSERT_TRUE(handle);
    ASSERT_EQ(0, rud_logon(handle.get(), "alice", "secret", nullptr)) << rud_errno;
    rud_test::CallbackLog log;
    rud_clientreg_t reg{strdup("me"), strdup(""), log.table(), 0, 0};
    rud_allocinfolist_t allocs{};
    rud_containerinfolist_t containers{};
    ASSERT_EQ(0, rud_register(handle.get(), &reg, &allocs, &containers)) << rud_errno;

    fake->restart(script);
    ASSERT_TRUE(log.waitFor(2, 30000));
    EXPECT_EQ((std::vector<std::string>{"4", "5"}), log.entries());
    std::vector<int> order;
    for (const testing_util::RudkdMessage& message : fake->messages())
        if (message.opCode() == 92 || message.opCode() == 4) order.push_back(message.opCode());
    EXPECT_EQ((std::vector<int>{92, 4, 92, 4}), order) << "the replayed logon comes before the re-registration";
    rud_close(handle.release());
    std::free(reg.name);
    std::free(reg.description);
}

TEST(RudLinking, NoProgramCarriesThisLibraryWithTheSingleHostOne) {
    for (const std::string& path : {std::string("/proc/self/exe"), std::string(GUARD_LIBRARY)}) {
        SCOPED_TRACE(path);
        for (const std::string& needed : testing_util::elfNeededLibraries(path))
            EXPECT_EQ(std::string::npos, needed.find("librud.so")) << needed;
    }
}
