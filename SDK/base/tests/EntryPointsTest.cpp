#include "ConnectionTestSupport.h"

#include "ChildProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

namespace {

// The library seen from outside: a C program in its own process, and the
// names it exports.
TEST(EntryPointsTest, CProgramInitialisesAndUninitialisesTheApi) {
    testing_util::TempDir dir;
    testing_util::ChildProcess probe({ENTRY_PROBE}, {}, "", dir.file("out.txt"));
    EXPECT_EQ(0, probe.wait(20000));
    EXPECT_EQ("entry points answered\n", testing_util::readFile(dir.file("out.txt")));
}

TEST(EntryPointsTest, OnlyTheEntryPointsAreExported) {
    void* library = dlopen(KELOBASE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << dlerror();
    for (const char* name : {"keloInitialize", "keloUninitialize", "keloConnect", "keloConnectToCluster", "keloSetException", "keloGetException",
                             "keloCreateException", "keloAssert", "__uuidofIObjectUnknown", "__uuidofIException",
                             "uuidofIObjectUnknown", "uuidofIException", "__constAppErrorCode", "__constAppErrorMsg",
                             "__constAppErrorType", "__constIsAppErrorAttached", "__constApplyDebugAction"})
        EXPECT_NE(nullptr, dlsym(library, name)) << name;
    // The library's own classes and its copy of the runtime stay inside.
    for (const char* name : {"_ZN4kelo7KeloAPI8instanceEv", "_ZN4kelo20ikeloTranslateExceptionEPN4kelo10IExceptionEPP13IVorErrorInfo",
                             "_ZN8KeloI18n8instanceEv", "_ZN3vor13takeLastErrorEv", "ikeloAllocateInputStream"})
        EXPECT_EQ(nullptr, dlsym(library, name)) << name;
    dlclose(library);
}

// As a user runs it: the director named by the stack's resource file only
// accepts, so the connect ends with the call time-out; a cluster URL that is
// refused opens no connection at all.
TEST(EntryPointsTest, CProgramConnectsThroughTheResourceFile) {
    kelo_test::SilentListener director;
    testing_util::TempDir stack;
    ::mkdir(stack.file("conf").c_str(), 0700);
    testing_util::writeFile(stack.file("conf/rud_resource.conf"),
                            "AGENT:17999:localhost:1:1:LINUX:1.0\n"
                            "LUM_ADMIN:17998:127.0.0.1:/bin/true\n"
                            "LUM_SDK:" + std::to_string(director.port()) + ":127.0.0.1\n"
                            "BAX_DEPLOY:17997:127.0.0.1:/bin/true\n");
    const struct {
        const char* url;
        const char* code;
        long atLeastMs;
        long atMostMs;
        int accepted;
    } cases[] = {{"", "0x86004e9e", 1500, 3000, 1},
                 {"tcp://x", "0x86004ea3", 0, 1000, 1},
                 {"file:///no/such/cluster/file", "0x86004ea2", 0, 1000, 1}};
    for (const auto& c : cases) {
        testing_util::TempDir dir;
        testing_util::ChildProcess probe({CONNECT_PROBE, c.url},
                                         {{"KELO_HOME", stack.path()},
                                          {"API_CALL_TIMEOUT", "2"},
                                          {"APIDEBUG_BYPASS_RUD", ""},
                                          {"APIDEBUG_BYPASS_LUM", ""}},
                                         "", dir.file("out.txt"));
        ASSERT_EQ(0, probe.wait(20000)) << c.url;
        // Standard error (log4cxx's own notes) shares the file.
        const std::string output = testing_util::readFile(dir.file("out.txt"));
        const size_t line = output.find("0x");
        ASSERT_NE(std::string::npos, line) << output;
        char code[16] = "";
        long milliseconds = -1;
        ASSERT_EQ(2, std::sscanf(output.c_str() + line, "%15s %ld", code, &milliseconds)) << output;
        EXPECT_STREQ(c.code, code) << c.url;
        EXPECT_GE(milliseconds, c.atLeastMs) << c.url;
        EXPECT_LE(milliseconds, c.atMostMs) << c.url;
        EXPECT_EQ(c.accepted, director.accepted()) << c.url;
    }
}

}  // namespace
