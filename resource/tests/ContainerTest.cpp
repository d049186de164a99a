// Starting and signalling containers through the resource manager.
#include "resource/DummyResConsumer.h"
#include "testing/LogCollector.h"
#include "resource/ResourceErrors.h"
#include "resource/tests/ResourceTestSupport.h"
#include "resource/XrmResource.h"

namespace {

using resource_test::FakeRudTest;
using resource_test::TestResManager;
using resource_test::texts;
using testing_util::FakeRudCall;
using testing_util::LogCollector;

// Runs the manager's signal and start calls against the fake orchestration library and checks both
// ends of each call. Set-up registers consumer app1. A test then scripts the fake's answer where
// it needs one, passes a slot to killContainer, signalContainer1 or provisionAs, and reads back
// the return code, the last error, the log and the calls the fake recorded. Scripting has to come
// before the manager call it is meant to answer.
class ContainerTest : public FakeRudTest {
protected:
    void SetUp() override {
        FakeRudTest::SetUp();
        manager_.init("LUM_SDK", false, false);
        // Signals and starts look the consumer up by the name on the slot, so app1 has to be known
        // first; a failed ASSERT here keeps the test body from running.
        ASSERT_EQ(0, manager_.registerConsumer(new DummyResConsumer(), "app1", "app1", 0, 0, false));
    }

    // Each call builds a new slot that already carries container c9. That gives signals a target
    // and lets a refused start show that it left the id alone. Passing "ghost" names a consumer
    // that was never registered.
    Ref<IXrmRes> slot(const char* consumer = "app1") {
        Ref<IXrmRes> resource = new XrmResource("h1", 1.0f, "LINUX", "a1", consumer);
        resource->setContainerId("c9");
        return resource;
    }

    TestResManager manager_;
};

TEST_F(ContainerTest, SignalsGoToTheSlotsContainer) {
    LogCollector log("servers.common.resmngr.RUDResManager", log4cxx::Level::getInfo());
    // Both calls end in rud_signalcontainer and differ only in the number sent: 7 for
    // killContainer, 1 for signalContainer1.
    EXPECT_EQ(0, manager_.killContainer(slot()));
    EXPECT_EQ(0, manager_.signalContainer1(slot()));
    std::vector<FakeRudCall> signals = fake_.calls("rud_signalcontainer");
    ASSERT_EQ(2u, signals.size());
    EXPECT_EQ("c9", signals[0].get("containerId"));
    EXPECT_EQ("7", signals[0].get("signal"));
    EXPECT_EQ("1", signals[1].get("signal"));
    EXPECT_EQ((std::vector<std::string>{
                  "RUDResManager::signalContainer() :  Signal container <c9> with signum <7>",
                  "RUDResManager::signalContainer() :  Signal container <c9> with signum <1>"}),
              log.messagesAt("INFO"));
    EXPECT_STREQ("c9", slot()->getContainerId().c_str());
}

TEST_F(ContainerTest, SignalErrors) {
    struct Case {
        const char* script;
        bool resource;
        const char* consumer;
        int32_t code;
        std::vector<std::string> arguments;
    } cases[] = {
        {nullptr, false, "app1", resmngr::RES_INVALID_ARGUMENT,
         {"xrmRes", "RUDResManager::signalContainer() : ", "xrmRes", "NULL", "a valid object"}},
        {nullptr, true, "ghost", resmngr::RES_CONSUMER_UNKNOWN,
         {"ghost", "RUDResManager::signalContainer() : ", "ghost"}},
        {"answer rud_signalcontainer -1 23", true, "app1", resmngr::RES_SIGNAL_FAILED, {"h1", "fake rud error 23"}},
    };
    // The first two rows fail on the manager's own checks and need no scripted answer; the third
    // passes them and is refused by the library.
    for (const Case& c : cases) {
        if (c.script) fake_.script(c.script);
        EXPECT_EQ(c.code, manager_.killContainer(c.resource ? slot(c.consumer) : nullptr));
        EXPECT_EQ(c.arguments, texts(lastError()->getArguments()));
    }
    // The fake keeps its calls across the rows, so a count of one proves that a null slot and an
    // unknown consumer never got as far as the library.
    EXPECT_EQ(1u, fake_.calls("rud_signalcontainer").size());
}

TEST_F(ContainerTest, AStartedContainerIsKeptOnTheSlot) {
    // The text of a successful answer is the new container's id; it replaces the c9 the slot came
    // with.
    fake_.script("answer rud_startcontainer 0 0 text=c10");
    Ref<IXrmRes> resource = slot();
    EXPECT_EQ(0, manager_.provisionAs("/opt/kelo/bin/ork -i 1", {"A=1"}, "kelo", "/tmp", resource));
    EXPECT_STREQ("c10", resource->getContainerId().c_str());
    FakeRudCall start = fake_.calls("rud_startcontainer").back();
    EXPECT_EQ("/opt/kelo/bin/ork -i 1", start.get("command"));
    EXPECT_EQ("kelo", start.get("user"));
    EXPECT_EQ("/tmp", start.get("workDir"));
    // The start has to travel on the consumer's open connection, so its handle must equal that of
    // the first rud_open.
    EXPECT_EQ(fake_.calls("rud_open")[0].get("handle"), start.get("handle"));
}

TEST_F(ContainerTest, StartErrors) {
    const std::string provision = "RUDResManager::provisionAs";
    struct Case {
        const char* script;
        const char* command;
        bool resource;
        const char* consumer;
        int32_t code;
        std::vector<std::string> arguments;
    } cases[] = {
        {nullptr, "", true, "app1", resmngr::RES_INVALID_ARGUMENT,
         {"rudCmd", provision, "rudCmd", "a empty string", "a string with content"}},
        {nullptr, "cmd", false, "app1", resmngr::RES_INVALID_ARGUMENT,
         {"xrmRes", provision, "xrmRes", "NULL", "a valid object"}},
        {nullptr, "cmd", true, "ghost", resmngr::RES_CONSUMER_UNKNOWN, {"ghost", provision, "ghost"}},
        {"answer rud_startcontainer -1 18", "cmd", true, "app1", resmngr::RES_HOST_NOT_USABLE,
         {"fake rud error 18", "app1", "cmd", "/w", "A=1 B=2 ", "h1"}},
        {"answer rud_startcontainer -1 20", "cmd", true, "app1", resmngr::RES_HOST_NOT_USABLE,
         {"fake rud error 20", "app1", "cmd", "/w", "A=1 B=2 ", "h1"}},
        {"answer rud_startcontainer -1 28", "cmd", true, "app1", resmngr::RES_CONTAINER_NOT_STARTED,
         {"fake rud error 28", "app1", "cmd", "/w", "A=1 B=2 ", "h1"}},
    };
    // Counts the scripted rows so far, because the fake's call list grows over the whole table: it
    // stays 0 for the first three rows, then goes 1, 2, 3.
    size_t starts = 0;
    for (const Case& c : cases) {
        if (c.script) {
            fake_.script(c.script);
            ++starts;
        }
        Ref<IXrmRes> resource = c.resource ? slot(c.consumer) : nullptr;
        EXPECT_EQ(c.code, manager_.provisionAs(c.command, {"A=1", "B=2"}, "kelo", "/w", resource)) << c.script;
        std::unique_ptr<IVorErrorInfo> error = lastError();
        EXPECT_EQ(c.code, error->getCode());
        EXPECT_EQ(c.arguments, texts(error->getArguments())) << c.script;
        EXPECT_STREQ("", error->getName().c_str());
        // A refused start must not touch the slot: it still names c9.
        if (resource) {
            EXPECT_STREQ("c9", resource->getContainerId().c_str());
        }
        // Only the starts that got past the checks reach the library.
        EXPECT_EQ(starts, fake_.calls("rud_startcontainer").size());
    }
}

// The service credential in the environment of a refused start shows only
// its name, in the error and in every log line.
TEST_F(ContainerTest, TheCredentialStaysOutOfErrorsAndLogs) {
    // Listening at the root logger also picks up lines that other loggers pass up to it, not just
    // the manager's.
    LogCollector log(log4cxx::Logger::getRootLogger());
    // The start has to be refused, since only then does the environment become part of an error.
    fake_.script("answer rud_startcontainer -1 20");
    // The credential sits between two plain entries, which shows that only its own value is
    // blanked while A=1 and B=2 stay readable.
    const std::vector<ACE_CString> environment{"A=1", "ANK_SERVICE_CREDENTIAL=s3cret", "B=2"};
    EXPECT_EQ(resmngr::RES_HOST_NOT_USABLE, manager_.provisionAs("cmd", environment, "kelo", "/w", slot()));
    std::unique_ptr<IVorErrorInfo> error = lastError();
    for (const std::string& argument : texts(error->getArguments()))
        EXPECT_EQ(std::string::npos, argument.find("s3cret")) << argument;
    // Argument 4 is the environment, as in the StartErrors table, with a space after each entry,
    // the last one included.
    EXPECT_EQ("A=1 ANK_SERVICE_CREDENTIAL= B=2 ", texts(error->getArguments())[4]);
    // With no lines collected the loop below would pass without checking anything.
    ASSERT_FALSE(log.lines().empty());
    for (const LogCollector::Line& line : log.lines())
        EXPECT_EQ(std::string::npos, line.message.find("s3cret")) << line.message;
    EXPECT_TRUE(log.contains("DEBUG", "environment: A=1 ANK_SERVICE_CREDENTIAL= B=2"));
    // The library still gets it; its trace shows only that it was there.
    EXPECT_EQ((std::vector<std::string>{"A=1", "ANK_SERVICE_CREDENTIAL=(given)", "B=2", "PATH=${ANK_LIBDIR}"}),
              fake_.calls("rud_startcontainer").back().all("env"));
}

}  // namespace
