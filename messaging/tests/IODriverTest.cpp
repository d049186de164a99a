/*
 * The tests start and stop one process-wide messaging driver through tranzo::init and tranzo::fini
 * and check how its name, argument and option texts are taken up or refused. A test reads the
 * outcome from the driver that create_IO_Driver hands back, or from log lines held by a
 * LogCollector, which is set up before the call whose lines it checks. Because the driver is
 * shared by the whole process, it has to be stopped between tests, or the next init would keep the
 * earlier configuration.
 */
#include "messaging/tests/CoreTestSupport.h"
#include "messaging/core/DriverResultLog.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "testing/ScopedEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using coretest::LogCollector;
using testing_util::ScopedEnv;
typedef std::vector<std::pair<std::string, std::string>> Options;

// Keeps the table's own iteration order, so comparing the result with a literal list checks the
// order as well as the pairs.
Options optionsOf(const tranzo::IODriver* io) {
    Options options;
    for (const auto& entry : io->optionTable()) options.emplace_back(entry.first.c_str(), entry.second.c_str());
    return options;
}

class IODriverTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }
    // The result is ignored on purpose: after a failed init, or a test that already called fini,
    // this call returns -1.
    void TearDown() override { tranzo::fini(); }
};

TEST_F(IODriverTest, TheDefaultDriverStartsAndStops) {
    ASSERT_EQ(0, tranzo::init(2, nullptr, nullptr, nullptr));
    // Once init has succeeded, a call with zero and nulls returns the driver that init configured
    // instead of setting up another.
    tranzo::IODriver* io = create_IO_Driver(0, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, io);
    ASSERT_NE(nullptr, io->driver());
    EXPECT_STREQ("", io->driverName().c_str());
    EXPECT_STREQ("0.0.0.0:0", io->anyAddress().c_str());
    EXPECT_EQ(0, tranzo::fini());
    // Nothing is left to stop after the first fini, hence -1.
    EXPECT_EQ(-1, tranzo::fini());
}

TEST_F(IODriverTest, ANamedDriverLogsItsLoadingWithTheOptions) {
    LogCollector log("tranzo.Router");
    ASSERT_EQ(0, tranzo::init(1, "TCPIPv4", nullptr, "A=1,B=x=y"));
    EXPECT_TRUE(log.contains("INFO", "Loaded messaging driver TCPIPv4 with argument zero and options A=1,B=x=y."));
    EXPECT_TRUE(log.contains("ALL", "create_IO_Driver( threads=1, driver=TCPIPv4, drv_arg=NULL) ."));
    // Only the first equals sign separates name from value, so "B=x=y" gives B the value "x=y".
    EXPECT_EQ((Options{{"A", "1"}, {"B", "x=y"}}), optionsOf(create_IO_Driver(0, nullptr, nullptr, nullptr)));
}

TEST_F(IODriverTest, AnUnknownDriverNameFailsToLoad) {
    LogCollector log("tranzo.Router");
    EXPECT_EQ(-1, tranzo::init(1, "NoSuchDriver", nullptr, nullptr));
    std::string line;
    // ASSERT ends the test when there is no such line, as the search below needs the text stored
    // in line.
    ASSERT_TRUE(log.waitFor("FATAL", "Code[S61005]", &line, 0));
    EXPECT_NE(std::string::npos, line.find("TRANZO_DRIVER_LOAD_FAIL The messaging driver NoSuchDriver could not be "
                                           "loaded (code -22)."))
        << line;
    EXPECT_EQ(-1, tranzo::fini());
}

TEST_F(IODriverTest, MalformedOptionsFailTheStart) {
    struct Case {
        const char* options;
        const char* reason;
    } cases[] = {
        {"A=1,A=2", "Error: driver options can't be duplicated"},
        {"A=1,", "Error in parsing driver options A=1,"},
        {"A", "Error in parsing driver options A"},
        {"=1", "Error in parsing driver options =1"},
        {"A=", "Error in parsing driver options A="},
        {"A=,B=1", "Error in parsing driver options A=,B=1"},
    };
    // A new collector for each case keeps a line logged by an earlier one from satisfying the
    // checks. The -1 from fini shows that the refused start left nothing running for the next
    // case.
    for (const Case& c : cases) {
        LogCollector log("tranzo.Router");
        EXPECT_EQ(-1, tranzo::init(1, "TCPIPv4", nullptr, c.options)) << c.options;
        EXPECT_TRUE(log.contains("ERROR", c.reason)) << c.options;
        EXPECT_TRUE(log.contains("FATAL", "could not be loaded (code -1).")) << c.options;
        EXPECT_EQ(-1, tranzo::fini()) << c.options;
    }
}

TEST_F(IODriverTest, DollarTextsNameOrchestrationParameters) {
    ScopedEnv options("KELO_TEST_DRIVER_OPTIONS", "K=V,L=W");
    ScopedEnv argument("KELO_TEST_DRIVER_ARGUMENT", "from-the-environment");
    LogCollector log("tranzo.Router");
    // Both variables must be set before this call, which resolves them. Afterwards
    // driverArgument() still gives the dollar text, while driverOptions() gives the resolved
    // "K=V,L=W".
    ASSERT_EQ(0, tranzo::init(1, "TCPIPv4", "$KELO_TEST_DRIVER_ARGUMENT", "$KELO_TEST_DRIVER_OPTIONS"));
    tranzo::IODriver* io = create_IO_Driver(0, nullptr, nullptr, nullptr);
    EXPECT_EQ((Options{{"K", "V"}, {"L", "W"}}), optionsOf(io));
    EXPECT_STREQ("$KELO_TEST_DRIVER_ARGUMENT", io->driverArgument().c_str());
    EXPECT_STREQ("K=V,L=W", io->driverOptions().c_str());
    EXPECT_TRUE(log.contains("ALL", "create_IO_Driver( threads=1, driver=TCPIPv4, arg=from-the-environment) ."));
    EXPECT_TRUE(
        log.contains("INFO", "with argument $KELO_TEST_DRIVER_ARGUMENT and options $KELO_TEST_DRIVER_OPTIONS."));
}

TEST_F(IODriverTest, AnUnsetDollarParameterFailsTheStart) {
    ScopedEnv unset("KELO_TEST_UNSET", nullptr);
    // The unset parameter is tried first as the argument, then as the options; either one alone
    // makes init fail.
    for (const auto& texts : {std::make_pair("$KELO_TEST_UNSET", ""), std::make_pair("", "$KELO_TEST_UNSET")}) {
        LogCollector log("tranzo.Router");
        EXPECT_EQ(-1, tranzo::init(1, "TCPIPv4", texts.first, texts.second));
        EXPECT_TRUE(log.contains("ERROR", "Can not evaluate environment variable 'KELO_TEST_UNSET'."));
        EXPECT_TRUE(log.contains("FATAL", "TRANZO_DRIVER_LOAD_FAIL"));
    }
}

TEST_F(IODriverTest, ASecondInitKeepsTheFirstConfiguration) {
    ASSERT_EQ(0, tranzo::init(1, "TCPIPv4", nullptr, "A=1"));
    tranzo::IODriver* first = create_IO_Driver(0, nullptr, nullptr, nullptr);
    // Returns 0 even though this driver name makes a first init fail: while a driver is running,
    // the new values are not applied.
    EXPECT_EQ(0, tranzo::init(3, "NoSuchDriver", "x", "B=2"));
    EXPECT_EQ(first, create_IO_Driver(0, nullptr, nullptr, nullptr));
    EXPECT_STREQ("TCPIPv4", first->driverName().c_str());
    EXPECT_EQ((Options{{"A", "1"}}), optionsOf(first));
}

TEST_F(IODriverTest, DriverResultCodes) {
    ASSERT_EQ(0, tranzo::init(1, nullptr, nullptr, nullptr));
    tranzo::IODriver* io = create_IO_Driver(0, nullptr, nullptr, nullptr);
    {
        LogCollector log("tranzodrv", log4cxx::Level::getDebug());
        // Result 0 writes nothing, so the three calls leave two lines: -995 at DEBUG and 7 at
        // ERROR.
        tranzo::logDriverError("Here::there()", "Somewhere.cpp", 42, 0, io);
        tranzo::logDriverError("Here::there()", "Somewhere.cpp", 42, -995, io);
        tranzo::logDriverError("Here::there()", "Somewhere.cpp", 43, 7, io);
        const auto lines = log.lines();
        ASSERT_EQ(2u, lines.size());
        EXPECT_EQ("DEBUG", lines[0].level);
        EXPECT_EQ(
            "Code[S61001]: Somewhere.cpp:42   Here::there(): tranzodrv returns with err #-995 - Operation aborted",
            lines[0].message);
        EXPECT_EQ("ERROR", lines[1].level);
        // A find result of 0 means the message begins with this text; whatever follows is left
        // open.
        EXPECT_EQ(0u, lines[1].message.find("Code[S61003]: Somewhere.cpp:43  TRANZO_DRIVER_TIMEOUT "))
            << lines[1].message;
    }
    {
        // Failures are details: below DEBUG they are not even formatted.
        LogCollector log("tranzodrv", log4cxx::Level::getInfo());
        tranzo::logDriverError("Here::there()", "Somewhere.cpp", 42, -9, io);
        EXPECT_TRUE(log.lines().empty());
    }
}

}  // namespace
