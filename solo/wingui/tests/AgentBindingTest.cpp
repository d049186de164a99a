// The agent-library binding against the recording stub library.
#include "solo/wingui/agentlib/AgentLibrary.h"

#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <thread>

using testing_util::readFile;
using testing_util::ScopedEnv;
using testing_util::TempDir;

namespace {

// Home is the folder the binding is given. The stub appends each call it gets to the file "calls"
// in stubDir, and files put there steer its answers.
class AgentBindingTest : public ::testing::Test {
protected:
    TempDir home;
    TempDir stubDir;
    // Members are initialized in the order of their declaration, so stubDir must stay above this
    // line, which reads its path.
    ScopedEnv stubEnv{"STUB_AGENT_DIR", stubDir.path().c_str()};

    // Left to the tests to call, so that one of them can use the binding before any library is
    // there.
    void installStub()
    {
        mkdir(home.file("lib").c_str(), 0755);
        ASSERT_EQ(symlink(STUB_AGENT_PATH, home.file("lib/liblocalagent.so").c_str()), 0);
    }
};

TEST_F(AgentBindingTest, MissingLibraryGivesDefaultsAndIsLoadedOnALaterCall)
{
    agentlib::AgentLibrary library(home.path());
    EXPECT_EQ(library.path(), home.path() + "/lib/liblocalagent.so");
    // All start as true, so the check after the calls shows that a missing library does not clear
    // them. Once the stub is loaded, gui turns false.
    bool gui = true, lum = true, bax = true;
    library.isGUILocal(&gui);
    library.isLUMBAXLocal(&lum, &bax);
    EXPECT_TRUE(gui && lum && bax);
    EXPECT_EQ(library.getHosts(false), nullptr);
    EXPECT_EQ(library.getStatus("h"), -1);
    EXPECT_EQ(library.stopHost("h"), -1);
    EXPECT_EQ(library.findGUIUrl(), "");
    EXPECT_EQ(library.getKELOString(1), "");
    library.startKelo(1, nullptr);
    library.finiLogging(true);
    EXPECT_FALSE(library.loaded());

    // A failed load is tried again at the next call.
    installStub();
    library.isGUILocal(&gui);
    EXPECT_TRUE(library.loaded());
    EXPECT_FALSE(gui);
    EXPECT_EQ(readFile(stubDir.file("calls")), "isGUILocal\n");
}

TEST_F(AgentBindingTest, CallsReachTheLibraryWithTheirArguments)
{
    installStub();
    agentlib::AgentLibrary library(home.path());
    testing_util::writeFile(stubDir.file("lum_local"), "");
    // Each starts as the opposite of the expected answer, so both results must have been written
    // by the call. The file lum_local makes the first true; there is none for the second.
    bool lum = false, bax = true;
    library.isLUMBAXLocal(&lum, &bax);
    EXPECT_TRUE(lum);
    EXPECT_FALSE(bax);

    char** hosts = library.getHosts(true);
    ASSERT_NE(hosts, nullptr);
    EXPECT_STREQ(hosts[0], "stubhost,NTX86");
    EXPECT_EQ(hosts[1], nullptr);
    library.freeHosts(hosts);
    library.freeHosts(nullptr);  // not passed on

    EXPECT_EQ(library.getStatus("alpha"), 0);
    EXPECT_EQ(library.stopHost("beta"), 0);
    // Texts come through 260-byte buffers.
    EXPECT_EQ(library.findGUIUrl().size(), 259u);
    EXPECT_EQ(library.getKELOString(70067), "text 70067");
    // The stub lacks this entry point: the default, and no call.
    EXPECT_EQ(library.getKELOStringWithParam1(1, "4.0.0"), "");
    library.finiLogging(false);

    // The whole log is compared: one freeHosts line for two calls, and none for the entry point
    // the stub lacks.
    EXPECT_EQ(readFile(stubDir.file("calls")),
              "isLUMBAXLocal\ngetHosts(true)\nfreeHosts\ngetStatus(\"alpha\")\nstopHost(\"beta\")\n"
              "findGUIUrl(260)\ngetKELOString(70067)\nfiniLogging(false)\n");
}

TEST_F(AgentBindingTest, ExceptionOutOfTheLibraryGivesTheDefault)
{
    installStub();
    testing_util::writeFile(stubDir.file("throw"), "");
    agentlib::AgentLibrary library(home.path());
    EXPECT_EQ(library.getStatus("alpha"), -1);
}

TEST_F(AgentBindingTest, StartKeloRunsWithoutTheLockSoOtherCallsGoOn)
{
    installStub();
    agentlib::AgentLibrary library(home.path());
    std::thread agent([&] { library.startKelo(0, nullptr); });
    // While startKelo(0) blocks in the library, other wrappers still run.
    bool gui = true;
    library.isGUILocal(&gui);
    // This call makes the blocked startKelo(0) return, so it must come before the join.
    library.startKelo(1, nullptr);
    agent.join();
    std::string calls = readFile(stubDir.file("calls"));
    // Two threads write the log in no fixed order, so each line is looked for anywhere.
    EXPECT_NE(calls.find("startKelo(0,\"local\",null)\n"), std::string::npos);
    EXPECT_NE(calls.find("startKelo(1,\"local\",null)\n"), std::string::npos);
    EXPECT_NE(calls.find("isGUILocal\n"), std::string::npos);
    // "startKelo returns" has 17 characters, 18 with its line end.
    EXPECT_EQ(calls.substr(calls.size() - 18), "startKelo returns\n");
}

}  // namespace
