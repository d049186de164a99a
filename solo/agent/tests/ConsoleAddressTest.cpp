// The web console tools of the program: "-u" prints the console address,
// "-U" opens an address in the desktop's browser, both optionally after
// waiting for the console ("-t"). The browser opener is a stand-in that
// records its arguments.
#include "solo/agent/tests/AgentStack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace agent_test;
using Clock = std::chrono::steady_clock;

class ConsoleAddressTest : public AgentStackTest {
protected:
    void SetUp() override {
        AgentStackTest::SetUp();
        mkdir(home.file("desktop").c_str(), 0755);
        writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n");
        chmod(opener.c_str(), 0755);
        writeConf("WEBGUI:" + std::to_string(consolePort) + ":localhost:startguiservice\n");
    }

    int run(std::vector<std::string> options, const std::string& adminTls = "") {
        options.push_back("-c");
        options.push_back(conf);
        startAgent(options, {{"PATH", home.file("desktop") + ":/usr/bin:/bin"}, {"KELO_ADMIN_TLS", adminTls}});
        return agent->wait(30000);
    }

    // The console of a "localhost" line listens on the loopback address only.
    std::string address() { return "http://localhost:" + std::to_string(consolePort) + "/corvane"; }
    std::string openedWith() { return readFile(opener + ".args"); }

    int consolePort = testing_util::freeLoopbackPort();
    std::string opener = home.file("desktop/xdg-open");
};

TEST_F(ConsoleAddressTest, PrintsTheAddressOfTheConsoleEntry) {
    EXPECT_EQ(0, run({"-u"}));
    EXPECT_EQ(address() + "\n", readFile(output));

    writeConf("");
    EXPECT_EQ(0, run({"-u"}));
    EXPECT_EQ(text(70093) + "\n", readFile(output));
}

// Where the stack's TLS setting gives a certificate and key, the console serves https.
TEST_F(ConsoleAddressTest, PrintsAnHttpsAddressWhereTheConsoleServesTls) {
    EXPECT_EQ(0, run({"-u"}, "CERTIFICATE=/c.pem,PRIVATE_KEY=/k.pem,CAFILE=/ca.pem"));
    EXPECT_EQ("https://localhost:" + std::to_string(consolePort) + "/corvane\n", readFile(output));
    EXPECT_EQ(0, run({"-u"}, "CAFILE=/ca.pem"));
    EXPECT_EQ(address() + "\n", readFile(output));
}

TEST_F(ConsoleAddressTest, PrintsTheAddressOnlyWhenTheConsoleAnswersWithinTheWait) {
    EXPECT_EQ(0, run({"-u", "-t", "2"}));
    EXPECT_EQ(text(70094) + "\n", readFile(output));

    RecordingListener console("127.0.0.1", consolePort);
    EXPECT_EQ(0, run({"-u", "-t", "2"}));
    EXPECT_EQ(address() + "\n", readFile(output));
}

TEST_F(ConsoleAddressTest, OpensTheAddressInTheBrowserAtOnceWithoutAWait) {
    const std::string url = "http://example.invalid:1/a b;$(touch x)";
    EXPECT_EQ(0, run({"-U", url}));
    EXPECT_EQ("Started\n", readFile(output));
    EXPECT_TRUE(eventually([&] { return fileExists(opener + ".args"); }));
    EXPECT_EQ(url + "\n", openedWith()) << "the address reaches the opener as one argument";
}

TEST_F(ConsoleAddressTest, ConsoleThatStaysDownIsTriedAsOftenAsTheWaitSaysAndNoBrowserOpens) {
    auto started = Clock::now();
    EXPECT_EQ(0, run({"-U", address(), "-t", "5"}));
    auto took = Clock::now() - started;
    EXPECT_EQ(text(70094) + "\n", readFile(output));
    // Five refused attempts, one second apart.
    EXPECT_GE(took, std::chrono::seconds(4));
    EXPECT_LT(took, std::chrono::seconds(9));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fileExists(opener + ".args"));
}

TEST_F(ConsoleAddressTest, ConsoleThatComesUpDuringTheWaitIsOpened) {
    std::unique_ptr<RecordingListener> console;
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        console = std::make_unique<RecordingListener>("127.0.0.1", consolePort);
    });
    // A long wait: the console is opened as soon as it answers.
    EXPECT_EQ(0, run({"-U", address(), "-t", "30"}));
    later.join();
    EXPECT_EQ("Started\n", readFile(output));
    EXPECT_TRUE(eventually([&] { return openedWith() == address() + "\n"; })) << openedWith();
}

}  // namespace
