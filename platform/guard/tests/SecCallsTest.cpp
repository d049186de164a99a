// The sec_ calls' load codes, the path rule and the buffer record, against
// the scripted plug-in loaded through the real library.
#include "platform/guard/tests/FakePluginScript.h"
#include "platform/guard/guard.h"

#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

// The name copy of a load goes through strdup: a test makes it fail here
// (the program's definition comes before the C library's).
namespace {
bool g_failStrdup = false;
}
extern "C" char* strdup(const char* text) {
    if (g_failStrdup) return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

namespace {

using testing_util::ScopedEnv;
using testing_util::TempDir;

const std::string kFolder = KELO_GUARD_LIBRARY_DIR;
#ifdef GUARD_UNDER_ASAN
// The host is inside the program: the plug-in is reached by its path,
// inside the folder ANK_LIBDIR names.
const std::string FAKE = kFolder + "/sec_fake_scripted.so";
const bool g_libdirSet = (setenv("ANK_LIBDIR", KELO_GUARD_LIBRARY_DIR, 0), true);
#define SKIP_UNDER_ASAN() GTEST_SKIP() << "the plain program covers this"
#else
const std::string FAKE = "sec_fake_scripted.so";
#define SKIP_UNDER_ASAN() (void)0
#endif

class SecCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        sec_finalize();
        fake_plugin::reset();
    }
    void TearDown() override {
        g_failStrdup = false;
        sec_finalize();
    }
};

TEST_F(SecCallsTest, LoadCodesAndThePathRule) {
    SKIP_UNDER_ASAN();
    // A copy of the plug-in outside the folder, and a link inside it that
    // leads to that copy.
    TempDir outside;
    const std::string copy = outside.file("copy.so");
    testing_util::writeFile(copy, testing_util::readFile(kFolder + "/sec_fake_scripted.so"));
    const std::string link = kFolder + "/sec_link_out_" + std::to_string(getpid()) + ".so";
    ASSERT_EQ(symlink(copy.c_str(), link.c_str()), 0);
    const struct {
        const char* what;
        const char* libdir;  // ANK_LIBDIR, null: unset
        std::string name;
        bool failCopy;
        int expected;
    } cases[] = {
        {"a path inside ANK_LIBDIR", kFolder.c_str(), kFolder + "/sec_fake_scripted.so", false, SEC_OK},
        {"inside after \"..\"", kFolder.c_str(), kFolder + "/tests/../sec_fake_scripted.so", false, SEC_OK},
        {"the same file reached from a folder below", (kFolder + "/tests").c_str(), kFolder + "/tests/../sec_fake_scripted.so",
         false, SEC_LOAD_FAILED},
        {"a path without ANK_LIBDIR", nullptr, kFolder + "/sec_fake_scripted.so", false, SEC_LOAD_FAILED},
        {"a path elsewhere", kFolder.c_str(), copy, false, SEC_LOAD_FAILED},
        {"a link inside that leads outside", kFolder.c_str(), link, false, SEC_LOAD_FAILED},
        {"no memory for the name copy", nullptr, FAKE, true, SEC_NO_MEMORY},
    };
    for (const auto& c : cases) {
        ScopedEnv libdir("ANK_LIBDIR", c.libdir);
        fake_plugin::reset();
        g_failStrdup = c.failCopy;
        EXPECT_EQ(c.expected, sec_initialize(c.name.c_str(), "")) << c.what;
        g_failStrdup = false;
        uint32_t handle = 0;
        EXPECT_EQ(c.expected == SEC_OK ? SEC_OK : SEC_NOT_INITIALIZED, sec_client_initialize(&handle, nullptr))
            << c.what << ": nothing stays loaded after a failure";
        if (handle) { EXPECT_EQ(SEC_OK, sec_client_finalize(&handle)); }
        EXPECT_EQ(SEC_OK, sec_finalize());
    }
    unlink(link.c_str());
}

TEST_F(SecCallsTest, SecondLoadKeepsTheFirstAndCallsCheckFirst) {
    uint32_t handle = 0;
    char* token = nullptr;
    int32_t length = 0;
    EXPECT_EQ(SEC_NOT_INITIALIZED, sec_client_start(1, &token, &length));
    ASSERT_EQ(SEC_OK, sec_initialize(FAKE.c_str(), ""));
    EXPECT_EQ(SEC_OK, sec_initialize("sec_fake_no_entry.so", ""));
    EXPECT_EQ(1, fake_plugin::loads());
    ASSERT_EQ(SEC_OK, sec_client_initialize(&handle, nullptr));
    void* out = nullptr;
    EXPECT_EQ(SEC_BAD_ARGUMENT, sec_encrypt(handle, "x", 0, &out, &length));
    EXPECT_EQ(SEC_BAD_ARGUMENT, sec_verify(handle, "x", 1, "s", 0));
    EXPECT_EQ(0u, fake_plugin::count("encrypt") + fake_plugin::count("verify")) << "no slot call";
    EXPECT_EQ(SEC_OK, sec_verify(handle, "x", 1, "s", 1));
    EXPECT_EQ(SEC_OK, sec_free_cred(handle));
    EXPECT_EQ(1u, fake_plugin::count("free_cred"));
    EXPECT_EQ(SEC_OK, sec_client_finalize(&handle));
    EXPECT_EQ(0u, handle);
}

// Freed by the caller, then the handle finalised: the library's allocator
// would abort on a second free of the same block.
TEST_F(SecCallsTest, BuffersAreFreedOnceWhicheverRoad) {
    fake_plugin::Script script;
    script.credential = "cred";
    fake_plugin::reset(script);
    ASSERT_EQ(SEC_OK, sec_initialize(FAKE.c_str(), ""));
    for (int round = 0; round < 3; ++round) {
        uint32_t handle = 0;
        ASSERT_EQ(SEC_OK, sec_client_initialize(&handle, nullptr));
        void* cipher = nullptr;
        void* plain = nullptr;
        void* signature = nullptr;
        void* credential = nullptr;
        int32_t length = 0;
        ASSERT_EQ(SEC_OK, sec_encrypt(handle, "x", 1, &cipher, &length));
        ASSERT_EQ(SEC_OK, sec_decrypt(handle, "x", 1, &plain, &length));
        ASSERT_EQ(SEC_OK, sec_sign(handle, "x", 1, &signature, &length));
        ASSERT_EQ(SEC_OK, sec_get_cred(handle, &credential, &length));
        sec_free(cipher);            // freed by the caller
        sec_free(nullptr);           // nothing
        void* mine = sec_malloc(8);  // not the plug-in's: freed at once
        sec_free(mine);
        // plain, signature and credential are left to the finalisation.
        EXPECT_EQ(SEC_OK, sec_client_finalize(&handle));
    }
}

TEST_F(SecCallsTest, LibraryNeedsNoSingleHostLibrary) {
    SKIP_UNDER_ASAN();
    FILE* pipe = popen(("readelf -d " + kFolder + "/libguard.so").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) text += line;
    pclose(pipe);
    ASSERT_NE(text.find("(NEEDED)"), std::string::npos) << text;
    EXPECT_EQ(text.find("librud"), std::string::npos) << text;
}

}  // namespace
