// The host rules of libguard, against the scripted plug-in loaded through
// the real library from its plug-in folder.
#include "platform/guard/tests/FakePluginScript.h"
#include "platform/guard/GuardChecks.h"
#include "platform/guard/guard.h"

#include "testing/ScopedEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using testing_util::ScopedEnv;

const char FAKE[] = "sec_fake_scripted.so";

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        sec_finalize();
        fake_plugin::reset();
    }
    void TearDown() override { sec_finalize(); }

    // Loads the fake with the script.
    void load(const fake_plugin::Script& script = fake_plugin::Script()) {
        fake_plugin::reset(script);
        ASSERT_EQ(SEC_OK, sec_initialize(FAKE, "param"));
    }
};

TEST_F(HostTest, LoadAnswersTellTheFailuresApart) {
    fake_plugin::Script refusing;
    refusing.initializeAnswer = 8;
    fake_plugin::Script withoutRemoteName;
    withoutRemoteName.emptySlots = {11};
    fake_plugin::Script withoutServerStart;
    withoutServerStart.emptySlots = {7};
    const struct {
        const char* what;
        const char* name;
        fake_plugin::Script script;
        int expected;
    } cases[] = {
        {"the fake", FAKE, {}, SEC_OK},
        {"no entry", "sec_fake_no_entry.so", {}, SEC_NO_ENTRY},
        {"initialisation refuses", FAKE, refusing, SEC_PLUGIN_REFUSED},
        {"mandatory slot 11 empty", FAKE, withoutRemoteName, SEC_PLUGIN_REFUSED},
        {"mandatory slot 7 empty", FAKE, withoutServerStart, SEC_PLUGIN_REFUSED},
        {"relative path", "../sec_fake_scripted.so", {}, SEC_LOAD_FAILED},
        {"absolute path", "/usr/lib/x.so", {}, SEC_LOAD_FAILED},
        {"bare suffix", ".so", {}, SEC_LOAD_FAILED},
        {"empty", "", {}, SEC_LOAD_FAILED},
        {"no suffix", "sec_fake_scripted", {}, SEC_LOAD_FAILED},
        {"not in the folder", "sec_missing.so", {}, SEC_LOAD_FAILED},
    };
    for (const auto& c : cases) {
        fake_plugin::reset(c.script);
        EXPECT_EQ(c.expected, sec_initialize(c.name, "")) << c.what;
        uint32_t handle = 0;
        // Whatever failed left nothing loaded.
        const int opened = sec_server_initialize(&handle, 0);
        EXPECT_EQ(c.expected == SEC_OK ? SEC_OK : SEC_NOT_INITIALIZED, opened) << c.what;
        if (opened == SEC_OK) { EXPECT_EQ(SEC_OK, sec_server_finalize(&handle)); }
        EXPECT_EQ(SEC_OK, sec_finalize());
    }
}

TEST_F(HostTest, NameAndParameterFallBackToTheEnvironment) {
    {
        ScopedEnv name("SEC_PLUGIN_NAME", nullptr);
        EXPECT_EQ(SEC_FAILED, sec_initialize(nullptr, nullptr));
    }
    ScopedEnv name("SEC_PLUGIN_NAME", FAKE);
    ScopedEnv param("SEC_PLUGIN_PARAM", "from-env");
    ASSERT_EQ(SEC_OK, sec_initialize(nullptr, nullptr));
    EXPECT_EQ(1u, fake_plugin::count("initialize:from-env"));
}

TEST_F(HostTest, LoadedOnceAndUnloadedWithSlotOne) {
    load();
    EXPECT_EQ(SEC_OK, sec_initialize("sec_ank_default.so", "other")) << "a loaded plug-in stays";
    EXPECT_EQ(1, fake_plugin::loads());
    ASSERT_EQ(SEC_OK, sec_finalize());
    EXPECT_EQ(1u, fake_plugin::count("finalize"));
    EXPECT_EQ(SEC_OK, sec_finalize()) << "nothing loaded: nothing to do";
    EXPECT_EQ(1u, fake_plugin::count("finalize"));
    char* token = nullptr;
    int32_t length = 0;
    EXPECT_EQ(SEC_NOT_INITIALIZED, sec_client_start(1, &token, &length));
}

TEST_F(HostTest, ConcurrentFirstUsersLoadOnce) {
    fake_plugin::reset();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            for (int round = 0; round < 50; ++round)
                if (sec_initialize(FAKE, "") != SEC_OK) ++failures;
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(1, fake_plugin::loads());
}

TEST_F(HostTest, HandleAndArgumentChecks) {
    load();
    uint32_t server = 0;
    uint32_t client = 0;
    ASSERT_EQ(SEC_OK, sec_server_initialize(&server, 0));
    ASSERT_EQ(SEC_OK, sec_client_initialize(&client, nullptr));
    EXPECT_EQ(SEC_BAD_ARGUMENT, sec_server_initialize(nullptr, 0));
    EXPECT_EQ(SEC_BAD_ARGUMENT, sec_client_initialize(nullptr, nullptr));
    char* text = nullptr;
    int32_t length = 0;
    void* buffer = nullptr;
    const struct {
        const char* what;
        int answer;
    } cases[] = {
        {"server start without reply", sec_server_start(server, "t", 1, nullptr, &length)},
        {"server start without reply length", sec_server_start(server, "t", 1, &text, nullptr)},
        {"server start on a client handle", sec_server_start(client, "t", 1, &text, &length)},
        {"server start on handle 0", sec_server_start(0, "t", 1, &text, &length)},
        {"client start on a server handle", sec_client_start(server, &text, &length)},
        {"client start without token", sec_client_start(client, nullptr, &length)},
        {"client step without out length", sec_client_step(client, "O", 1, &text, nullptr)},
        {"remote name without out", sec_remote_username(server, nullptr)},
        {"encrypt of length 0", sec_encrypt(server, "x", 0, &buffer, &length)},
        {"sign without out", sec_sign(server, "x", 1, nullptr, &length)},
        {"verify without signature", sec_verify(server, "x", 1, nullptr, 1)},
        {"get_cred without out", sec_get_cred(client, nullptr, &length)},
        {"failreason without out", sec_failreason(client, nullptr)},
        {"an unknown handle", sec_save_cred(server + 7)},
    };
    for (const auto& c : cases) EXPECT_EQ(SEC_BAD_ARGUMENT, c.answer) << c.what;
    for (const char* slot : {"server_start", "client_start", "client_step", "encrypt", "sign", "verify", "get_cred",
                             "failreason", "save_cred"})
        EXPECT_EQ(0u, fake_plugin::count(slot)) << slot << " must not be called";

    // A finalised handle stays dead when its entry is reused.
    const uint32_t old = server;
    ASSERT_EQ(SEC_OK, sec_server_finalize(&server));
    EXPECT_EQ(0u, server);
    uint32_t again = 0;
    ASSERT_EQ(SEC_OK, sec_server_initialize(&again, 0));
    EXPECT_NE(old, again);
    uint32_t copy = old;
    EXPECT_EQ(SEC_BAD_ARGUMENT, sec_server_finalize(&copy));
    // A failing finalize keeps the handle.
    fake_plugin::setAnswer(9, 1);
    uint32_t kept = again;
    EXPECT_EQ(1, sec_server_finalize(&kept));
    EXPECT_EQ(again, kept);
    fake_plugin::setAnswer(9, 0);
    EXPECT_EQ(SEC_OK, sec_server_finalize(&kept));
    EXPECT_EQ(SEC_OK, sec_client_finalize(&client));
}

TEST_F(HostTest, OptionalSlotsLeftEmptyAnswerFour) {
    fake_plugin::Script script;
    script.emptySlots = {1, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
    load(script);
    uint32_t client = 0;
    ASSERT_EQ(SEC_OK, sec_client_initialize(&client, nullptr));
    void* buffer = nullptr;
    int32_t length = 0;
    int32_t reason = 0;
    EXPECT_EQ(SEC_FAILED, sec_crypt_isimpl(client));
    EXPECT_EQ(SEC_FAILED, sec_sign_isimpl(client));
    EXPECT_EQ(SEC_NOT_OFFERED, sec_encrypt(client, "x", 1, &buffer, &length));
    EXPECT_EQ(SEC_NOT_OFFERED, sec_get_cred(client, &buffer, &length));
    EXPECT_EQ(SEC_NOT_OFFERED, sec_set_cred(client, "x", 1));
    EXPECT_EQ(SEC_NOT_OFFERED, sec_read_cred(client));
    EXPECT_EQ(SEC_NOT_OFFERED, sec_failreason(client, &reason));
    EXPECT_EQ(SEC_OK, sec_client_finalize(&client));
    EXPECT_EQ(SEC_OK, sec_finalize()) << "an empty slot 1 is skipped";
}

int answerItem(int32_t id, void* context, void** value, int32_t* length) {
    if (id == 3) return 1;
    const char* text = static_cast<const char*>(context);
    *length = static_cast<int32_t>(std::strlen(text));
    *value = sec_malloc(static_cast<size_t>(*length));
    std::memcpy(*value, text, static_cast<size_t>(*length));
    return 0;
}

TEST_F(HostTest, ItemListIsCopiedUpToItsTerminator) {
    fake_plugin::Script script;
    script.askItems = true;
    load(script);
    uint32_t client = 0;
    static char user[] = "alice";
    {
        // The table lives only during initialisation; the entry after the
        // terminator is never read.
        const sec_callback_entry items[] = {{1, answerItem, user}, {3, answerItem, user}, {0, nullptr, nullptr},
                                            {4, answerItem, user}};
        ASSERT_EQ(SEC_OK, sec_client_initialize(&client, items));
    }
    char* token = nullptr;
    int32_t length = 0;
    EXPECT_EQ(SEC_CONTINUE, sec_client_start(client, &token, &length));
    const std::vector<std::string> expected = {"client_initialize", "item1:alice", "item3!", "item2!", "item4!",
                                               "client_start"};
    std::vector<std::string> seen = fake_plugin::calls();
    seen.erase(seen.begin());  // the initialisation
    EXPECT_EQ(expected, seen);
    EXPECT_EQ(SEC_OK, sec_client_finalize(&client));
}

// Clients that live for one token each (the director's road) beside servers
// that check on their own handles: no handle sees another's state, and the
// plug-in is loaded once.
TEST_F(HostTest, ConcurrentClientsAndServersShareNothing) {
    fake_plugin::Script script;
    script.remoteUser = "alice";
    script.token = "made";
    fake_plugin::reset(script);
    constexpr int THREADS = 8;
    constexpr int ROUNDS = 10000 / THREADS;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < ROUNDS; ++i) {
                uint32_t client = 0;
                char* token = nullptr;
                int32_t length = 0;
                if (sec_initialize(FAKE, "") != SEC_OK || sec_client_initialize(&client, nullptr) != SEC_OK ||
                    sec_set_cred(client, "cred", 4) != SEC_OK ||
                    sec_client_start(client, &token, &length) != SEC_CONTINUE || std::strcmp(token, "made") != 0 ||
                    sec_client_finalize(&client) != SEC_OK)
                    ++wrong;
            }
        });
        threads.emplace_back([&] {
            uint32_t server = 0;
            if (sec_initialize(FAKE, "") != SEC_OK || sec_server_initialize(&server, 0) != SEC_OK) {
                ++wrong;
                return;
            }
            for (int i = 0; i < ROUNDS; ++i) {
                char* reply = nullptr;
                int32_t length = 0;
                char* name = nullptr;
                if (sec_server_start(server, "t", 1, &reply, &length) != SEC_DONE ||
                    sec_remote_username(server, &name) != SEC_OK || std::strcmp(name, "alice") != 0)
                    ++wrong;
            }
            sec_server_finalize(&server);
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(1, fake_plugin::loads());
}

}  // namespace

namespace {

// The stack's own road (GuardChecks.h) loads the plug-in ANK_SEC_PLUGIN
// names, as the director does, and never the default one in its place.
TEST_F(HostTest, TheStacksChecksLoadThePluginTheStackNames) {
    struct Case {
        const char* named;
        const char* file;
    } cases[] = {{nullptr, "sec_ank_default.so"}, {"", "sec_ank_default.so"}, {"sec_fake_scripted", FAKE}};
    for (const Case& c : cases) {
        ScopedEnv plugin("ANK_SEC_PLUGIN", c.named);
        EXPECT_EQ(c.file, guard::securityPlugin()) << (c.named ? c.named : "(unset)");
    }

    ScopedEnv plugin("ANK_SEC_PLUGIN", "sec_fake_scripted");
    fake_plugin::reset();
    std::string user;
    // The fake refuses (its server_start answers 9): the refusal is its own.
    EXPECT_NE(0, guard::verifyToken("token", 5, user));
    EXPECT_EQ(1, fake_plugin::loads());
    EXPECT_EQ(1u, fake_plugin::count("server_start"));
    std::string token;
    guard::makeToken("alice", "pw", token);
    EXPECT_EQ(1u, fake_plugin::count("client_start"));
    sec_finalize();

    ScopedEnv missing("ANK_SEC_PLUGIN", "sec_not_installed");
    EXPECT_EQ(guard::GUARD_ERR_CRYPTO, guard::verifyToken("token", 5, user));
    EXPECT_EQ(guard::GUARD_ERR_CRYPTO, guard::makeToken("alice", "pw", token));
}

}  // namespace
