// The agent's library build as the desktop tools use it: loaded by path, its
// functions found by name, the agent run by startKelo on a thread of the host.
#include "solo/agent/tests/AgentClient.h"
#include "solo/agent/support/AgentEntryPoints.h"
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/FreePort.h"
#include "testing/RunInChild.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using testing_util::eventually;
using testing_util::processRuns;
using testing_util::TempDir;
using testing_util::fileExists;
using testing_util::readFile;
using testing_util::writeFile;

// The library's functions, looked up by their exported names.
struct AgentLibrary {
    decltype(&::startKelo) startKelo;
    decltype(&::getHosts) getHosts;
    decltype(&::freeHosts) freeHosts;
    decltype(&::getStatus) getStatus;
    decltype(&::stopHost) stopHost;
    decltype(&::isLUMBAXLocal) isLUMBAXLocal;
    decltype(&::isGUILocal) isGUILocal;
    decltype(&::findGUIUrl) findGUIUrl;
    decltype(&::getKELOString) getKELOString;
    decltype(&::getKELOStringWithParam1) getKELOStringWithParam1;
    decltype(&::finiLogging) finiLogging;
};

template <class F>
void find(void* handle, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    if (!function) ADD_FAILURE() << "not exported: " << name;
}

const AgentLibrary& library() {
    static AgentLibrary functions = [] {
        AgentLibrary f{};
        void* handle = dlopen(LOCALAGENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            ADD_FAILURE() << dlerror();
            return f;
        }
        find(handle, "startKelo", f.startKelo);
        find(handle, "getHosts", f.getHosts);
        find(handle, "freeHosts", f.freeHosts);
        find(handle, "getStatus", f.getStatus);
        find(handle, "stopHost", f.stopHost);
        find(handle, "isLUMBAXLocal", f.isLUMBAXLocal);
        find(handle, "isGUILocal", f.isGUILocal);
        find(handle, "findGUIUrl", f.findGUIUrl);
        find(handle, "getKELOString", f.getKELOString);
        find(handle, "getKELOStringWithParam1", f.getKELOStringWithParam1);
        find(handle, "finiLogging", f.finiLogging);
        return f;
    }();
    return functions;
}

std::string hostName() {
    char name[256] = "";
    gethostname(name, sizeof name);
    return name;
}

std::mutex outputLock;
std::vector<std::string> outputLines;

void collectOutput(const char* text) {
    std::lock_guard<std::mutex> guard(outputLock);
    outputLines.push_back(text);
}

// A stack folder named by KELO_HOME, with its resource file at the default place.
class AgentLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library().startKelo) << "library not loaded";
        setenv("KELO_HOME", home.path().c_str(), 1);
        for (const char* folder : {"conf", "logs", "bin"}) mkdir(home.file(folder).c_str(), 0755);
    }

    void writeConf(const std::string& lines) { writeFile(home.file("conf/rud_resource.conf"), lines); }

    std::string agentLine(const std::string& host, int agentPort, const std::string& osType = "Linux64") {
        return "AGENT:" + std::to_string(agentPort) + ":" + host + ":1:4:" + osType + ":1.0\n";
    }

    // A daemon stand-in that records its pid (whole once the file is there), then sleeps.
    std::string standIn(const std::string& name) {
        std::string path = home.file("bin/" + name);
        writeFile(path, "#!/bin/sh\necho $$ > \"$0.tmp\" && mv \"$0.tmp\" \"$0.pid\"\nexec sleep 300\n");
        chmod(path.c_str(), 0755);
        return path;
    }

    std::vector<std::string> hosts(bool ntOnly, size_t slots) {
        char** list = reinterpret_cast<char**>(1);
        EXPECT_EQ(0, library().getHosts(&list, ntOnly));
        std::vector<std::string> entries;
        if (!list) return entries;
        for (size_t i = 0; i < slots; ++i) entries.push_back(list[i] ? list[i] : "<null>");
        EXPECT_EQ(0, library().freeHosts(list));
        return entries;
    }

    std::string catalogueText(int32_t id) {
        char buffer[260];
        library().getKELOString(id, buffer, sizeof buffer);
        return buffer;
    }

    TempDir home;
    int port = testing_util::freeLoopbackPort();
};

TEST_F(AgentLibraryTest, ListsTheHostLinesAsHostAndType) {
    writeConf(agentLine("alpha", port) + agentLine("beta", port + 1, "NTX86") +
              "LUM_ADMIN:7101:alpha:/bin/true\n");
    EXPECT_EQ((std::vector<std::string>{"alpha,Linux64", "beta,NTX86", "<null>"}), hosts(false, 3));
    // Only the "NTX86" hosts; the array keeps a slot for every host line.
    EXPECT_EQ((std::vector<std::string>{"beta,NTX86", "<null>", "<null>"}), hosts(true, 3));

    writeConf("# no host line\nLUM_ADMIN:7101:alpha:/bin/true\n");
    EXPECT_TRUE(hosts(false, 1).empty());
    EXPECT_EQ(0, library().freeHosts(nullptr));
}

TEST_F(AgentLibraryTest, StatusAndStopReachTheAgentRunByStartKelo) {
    std::string lum = standIn("lum");
    std::string bax = standIn("bax");
    writeConf(agentLine("localhost", port) + "LUM_ADMIN:7101:localhost:" + lum +
              "\nLUM_SDK:7102:localhost\nBAX:7103:localhost:" + bax + "\n");
    const std::string self = hostName();
    EXPECT_EQ(-1, library().getStatus(self.c_str())) << "no agent yet";

    {
        std::lock_guard<std::mutex> guard(outputLock);
        outputLines.clear();  // what an earlier run of the case collected
    }
    int32_t result = 99;
    std::thread agent([&] { result = library().startKelo(0, "local", collectOutput); });
    ASSERT_TRUE(agent_test::waitForListener(port, getpid()));
    EXPECT_EQ(0, library().getStatus(self.c_str()));
    EXPECT_EQ(-1, library().getStatus("localhost")) << "the host table holds this host by its name";
    EXPECT_EQ(-1, library().getStatus("no-such-host"));
    EXPECT_EQ(-1, library().getStatus(nullptr));
    bool lumLocal = false, baxLocal = false, guiLocal = true;
    library().isLUMBAXLocal(&lumLocal, &baxLocal);
    library().isGUILocal(&guiLocal);
    EXPECT_TRUE(lumLocal);
    EXPECT_TRUE(baxLocal);
    EXPECT_FALSE(guiLocal) << "no console entry";
    ASSERT_TRUE(eventually([&] { return fileExists(lum + ".pid") && fileExists(bax + ".pid"); }));
    pid_t lumPid = std::stoi(readFile(lum + ".pid"));
    pid_t baxPid = std::stoi(readFile(bax + ".pid"));
    const std::string started = catalogueText(70067);
    EXPECT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> guard(outputLock);
        return std::count(outputLines.begin(), outputLines.end(), started) == 1;
    })) << "the host callback gets the agent's output";

    EXPECT_EQ(0, library().stopHost(self.c_str()));
    agent.join();
    EXPECT_EQ(0, result);
    EXPECT_FALSE(processRuns(lumPid));
    EXPECT_FALSE(processRuns(baxPid));
    EXPECT_EQ(-1, library().getStatus(self.c_str())) << "the agent is down";
    EXPECT_EQ(-1, library().stopHost(self.c_str()));

    // A stop request of the tools' service: startKelo in stop mode, scope "local".
    std::remove((lum + ".pid").c_str());
    std::thread again([&] { result = library().startKelo(0, "local", collectOutput); });
    ASSERT_TRUE(eventually([&] { return fileExists(lum + ".pid"); })) << "a second run in the same process";
    EXPECT_EQ(0, library().startKelo(1, "local", nullptr));
    again.join();
    EXPECT_EQ(0, result);
}

TEST_F(AgentLibraryTest, DirectorEndingByItselfAfterAnEarlierShutdownStillStopsTheStack) {
    std::string lum = standIn("lum");
    std::string bax = standIn("bax");
    writeConf(agentLine("localhost", port) + "LUM_ADMIN:7101:localhost:" + lum +
              "\nLUM_SDK:7102:localhost\nBAX:7103:localhost:" + bax + "\n");
    int32_t result = 99;
    std::thread first([&] { result = library().startKelo(0, "local", nullptr); });
    ASSERT_TRUE(eventually([&] { return fileExists(lum + ".pid"); }));
    EXPECT_EQ(0, library().stopHost(hostName().c_str()));
    first.join();

    std::remove((lum + ".pid").c_str());
    std::remove((bax + ".pid").c_str());
    std::atomic<bool> ended{false};
    std::thread second([&] {
        result = library().startKelo(0, "local", nullptr);
        ended = true;
    });
    ASSERT_TRUE(eventually([&] { return fileExists(lum + ".pid") && fileExists(bax + ".pid"); }));
    pid_t baxPid = std::stoi(readFile(bax + ".pid"));
    kill(std::stoi(readFile(lum + ".pid")), SIGKILL);
    EXPECT_TRUE(eventually([&] { return ended.load(); }, 15000)) << "the director's end was not noticed";
    if (!ended) library().startKelo(1, "local", nullptr);
    second.join();
    EXPECT_EQ(0, result);
    EXPECT_FALSE(processRuns(baxPid));
}

TEST_F(AgentLibraryTest, ConsoleAddressIsCutToTheBuffer) {
    writeConf(agentLine("localhost", port) + "WEBGUI:7104:localhost:startguiservice\n");
    // A "localhost" console listens on the loopback address only.
    const std::string address = "http://localhost:7104/corvane";
    char buffer[260];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(0, library().findGUIUrl(buffer, sizeof buffer));
    EXPECT_EQ(address, buffer);
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(0, library().findGUIUrl(buffer, 10));
    EXPECT_EQ(address.substr(0, 9), std::string(buffer));
    EXPECT_EQ('x', buffer[10]) << "nothing is written past the size";
    EXPECT_EQ(0, library().findGUIUrl(buffer, 1));
    EXPECT_EQ('\0', buffer[0]);
    bool guiLocal = false;
    library().isGUILocal(&guiLocal);
    EXPECT_TRUE(guiLocal);

    writeConf(agentLine("localhost", port) + "WEBGUI:7104:faraway:startguiservice\n");
    library().isGUILocal(&guiLocal);
    EXPECT_FALSE(guiLocal);

    writeConf(agentLine("localhost", port));
    EXPECT_EQ(0, library().findGUIUrl(buffer, sizeof buffer));
    EXPECT_EQ("", std::string(buffer)) << "no console entry";
    bool lumLocal = true, baxLocal = true;
    library().isLUMBAXLocal(&lumLocal, &baxLocal);
    EXPECT_FALSE(lumLocal);
    EXPECT_FALSE(baxLocal);
}

TEST_F(AgentLibraryTest, CatalogueTextsAreCutAndPadded) {
    writeConf(agentLine("localhost", port));
    const std::string full = catalogueText(70094);
    ASSERT_FALSE(full.empty());
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(0, library().getKELOString(70094, buffer, 10));
    EXPECT_EQ(full.substr(0, 9), std::string(buffer));
    EXPECT_EQ('x', buffer[10]);

    char padded[260];
    std::memset(padded, 'x', sizeof padded);
    EXPECT_EQ(0, library().getKELOStringWithParam1(70010, "my.conf", padded, sizeof padded));
    EXPECT_NE(std::string::npos, std::string(padded).find("my.conf")) << padded;
    EXPECT_TRUE(std::all_of(padded + std::strlen(padded), padded + sizeof padded, [](char c) { return c == '\0'; }));
    EXPECT_EQ("", catalogueText(69999)) << "an id without a text";
}

TEST_F(AgentLibraryTest, ClosedLoggingStaysClosedUntilItIsReset) {
    writeConf(agentLine("localhost", port));
    const std::string logFile = home.file("logs/library.log");
    writeFile(home.file("conf/agent.log4j.properties"),
              "log4j.rootLogger=DEBUG, F\n"
              "log4j.appender.F=org.apache.log4j.FileAppender\n"
              "log4j.appender.F.File=" + logFile + "\n"
              "log4j.appender.F.layout=org.apache.log4j.PatternLayout\n"
              "log4j.appender.F.layout.ConversionPattern=%c %m%n\n");
    library().finiLogging(true);  // set up again with this folder's property file
    const std::string self = hostName();
    EXPECT_EQ(-1, library().getStatus(self.c_str()));
    const std::string logged = readFile(logFile);
    EXPECT_NE(std::string::npos, logged.find("agent.SendStatusCommand Try to get status")) << logged;

    library().finiLogging(false);
    EXPECT_EQ(-1, library().getStatus(self.c_str())) << "the library still works";
    EXPECT_EQ(logged, readFile(logFile));

    library().finiLogging(true);
    EXPECT_EQ(-1, library().getStatus(self.c_str()));
    EXPECT_GT(readFile(logFile).size(), logged.size()) << "the property file was read again";
}

// A host that unloads the library and then ends: the logging the library set
// up (its own rolling file, without a property file) goes with the library,
// not at the host's exit through code that is no longer there.
TEST(AgentLibraryUnloadTest, AHostThatUnloadedTheLibraryEndsCleanly) {
    testing_util::runInFreshChild([] {
        TempDir home;
        setenv("KELO_HOME", home.path().c_str(), 1);
        mkdir(home.file("logs").c_str(), 0755);
        void* handle = dlopen(LOCALAGENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, handle) << dlerror();
        auto getKELOString = reinterpret_cast<decltype(&::getKELOString)>(dlsym(handle, "getKELOString"));
        ASSERT_NE(nullptr, getKELOString);
        // On a thread that ends before the unloading, as the service calls it: what the
        // library keeps per thread would otherwise keep it loaded.
        char text[64];
        int32_t result = -1;
        std::thread([&] { result = getKELOString(70094, text, sizeof text); }).join();
        EXPECT_EQ(0, result);
        EXPECT_TRUE(fileExists(home.file("logs/agent." + hostName() + ".log"))) << "the default rolling file";
        EXPECT_EQ(0, dlclose(handle));
        EXPECT_EQ(std::string::npos, readFile("/proc/self/maps").find(LOCALAGENT_LIBRARY)) << "unloaded";
        // The exit handlers run, the logging library's own end among them.
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
    });
}

}  // namespace
