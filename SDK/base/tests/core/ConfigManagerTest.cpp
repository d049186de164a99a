/*
 * Checks how the configuration manager turns environment variables into parameters, and how its
 * readers and component calls answer. The tests of values set up a ConfigEnvironment first and
 * then call initializeComponent, since the variables are read during that call; afterwards they
 * compare parameter texts, numbers and log lines. A variable that fails its check at
 * initialisation costs a warning and a replacement value, while a bad read later raises an error,
 * which raisedBy catches. Calls that return their failure as a result also leave an error object
 * on the thread, and takeLastException fetches it.
 */
#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/tests/support/ConfigTestSupport.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloErrors.h"

#include "testing/LogCollector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using kelo_test::ConfigEnvironment;
using kelo_test::ConfigHolder;

namespace {

// The new-style names form two pairs, one for reconnection and one for relocated reconnection. A
// legacy CONNECTION_RETRY_ variable feeds both pairs at once.
const char* const LIMIT = "KELO_RECONNECTION_RETRY_LIMIT";
const char* const INTERVAL = "KELO_RECONNECTION_RETRY_INTERVAL";
const char* const RELOCATED_LIMIT = "KELO_RELOCATED_RECONNECTION_RETRY_LIMIT";
const char* const RELOCATED_INTERVAL = "KELO_RELOCATED_RECONNECTION_RETRY_INTERVAL";

// Keeps the part of a DEBUG line from "using ConfigValue(" on, so text logged before it does not
// matter to a comparison. The order of logging is kept, which lets the callers check that the
// names come sorted.
std::vector<std::string> usingLines(const testing_util::LogCollector& log) {
    std::vector<std::string> found;
    for (const std::string& line : log.messagesAt("DEBUG")) {
        const size_t at = line.find("using ConfigValue(");
        if (at != std::string::npos) found.push_back(line.substr(at));
    }
    return found;
}

class ConfigManagerTest : public ::testing::Test {
protected:
    // An error left on this thread by an earlier test could otherwise be taken for one of the test
    // about to run.
    void SetUp() override { kelo_test::takeLastException(); }
};

TEST_F(ConfigManagerTest, DefaultsAreLoggedInNameOrder) {
    ConfigEnvironment environment;
    // Opened before initializeComponent and at debug level, because the values in use are logged
    // at DEBUG during that call.
    testing_util::LogCollector log("api.base.ConfigManager", log4cxx::Level::getDebug());
    ConfigHolder config;
    ASSERT_EQ(0, config->initializeComponent(0));
    const std::vector<std::string> expected = {
        "using ConfigValue(\"APIDEBUG_BYPASS_LUM\",\"false\")",
        "using ConfigValue(\"APIDEBUG_BYPASS_RUD\",\"false\")",
        "using ConfigValue(\"APIDEBUG_FAKE_APP_PROFILE\",\"sampleAppProfile.xml\")",
        "using ConfigValue(\"APIDEBUG_USE_FAKE_APP_PROFILE\",\"false\")",
        "using ConfigValue(\"API_ACTION_TIMEOUT\",\"300\")",
        "using ConfigValue(\"API_CALL_TIMEOUT\",\"-1\")",
        "using ConfigValue(\"API_LIMIT_SESSION_NAME\",\"256\")",
        "using ConfigValue(\"KELO_RECONNECTION_RETRY_INTERVAL\",\"1\")",
        "using ConfigValue(\"KELO_RECONNECTION_RETRY_LIMIT\",\"15\")",
        "using ConfigValue(\"KELO_RECONNECTION_WAIT_LIMIT\",\"30\")",
        "using ConfigValue(\"KELO_RELOCATED_RECONNECTION_RETRY_INTERVAL\",\"5\")",
        "using ConfigValue(\"KELO_RELOCATED_RECONNECTION_RETRY_LIMIT\",\"60\")",
        "using ConfigValue(\"LUM_HOST\",\"localhost\")",
        "using ConfigValue(\"LUM_PORT\",\"21110\")",
        "using ConfigValue(\"MAXSIZE_COMMON_DATA\",\"800000000\")",
        "using ConfigValue(\"MAXSIZE_INPUT_MSG\",\"100000000\")",
        "using ConfigValue(\"MAXSIZE_OUTPUT_MSG\",\"500000000\")",
        "using ConfigValue(\"ORK_HOST\",\"localhost\")",
        "using ConfigValue(\"ORK_PORT\",\"21111\")",
    };
    EXPECT_EQ(expected, usingLines(log));
    EXPECT_TRUE(log.messagesAt("WARN").empty());
    // The default text "-1" of API_CALL_TIMEOUT is read as an unsigned 32-bit number: 4294967296 -
    // 1 = 4294967295.
    EXPECT_EQ(4294967295u, config->getTimeout());
    EXPECT_EQ(300u, config->getActionTimeout());
    std::string ork;
    // Host and port are separate parameters, ORK_HOST and ORK_PORT, and are joined here with a
    // colon.
    config->getORK(ork);
    EXPECT_EQ("localhost:21111", ork);
}

TEST_F(ConfigManagerTest, LegacyLimitAloneSetsBothPairs) {
    // One legacy variable moves both pairs to the legacy values: the limits become 7, and the
    // intervals, which are not set, become 3 instead of their usual 1 and 5.
    ConfigEnvironment environment({{"CONNECTION_RETRY_LIMIT", "7"}});
    testing_util::LogCollector log("api.base.ConfigManager", log4cxx::Level::getDebug());
    ConfigHolder config;
    ASSERT_EQ(0, config->initializeComponent(0));
    EXPECT_TRUE(log.contains("DEBUG", "applying ENV override for ConfigValue(\"CONNECTION_RETRY_LIMIT\")"));
    const std::vector<std::string> lines = usingLines(log);
    // As many lines as with no variable set: the legacy variable changes the values of listed
    // parameters and adds no line of its own.
    ASSERT_EQ(19u, lines.size());
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
    for (const char* expected : {"using ConfigValue(\"KELO_RECONNECTION_RETRY_LIMIT\",\"7\")",
                                 "using ConfigValue(\"KELO_RELOCATED_RECONNECTION_RETRY_LIMIT\",\"7\")",
                                 "using ConfigValue(\"KELO_RECONNECTION_RETRY_INTERVAL\",\"3\")",
                                 "using ConfigValue(\"KELO_RELOCATED_RECONNECTION_RETRY_INTERVAL\",\"3\")"})
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), expected)) << expected;
}

// One row of the table: the variables present at initialisation and what has to follow from them.
// A parameter missing from both maps is not looked at, so an empty map claims nothing.
struct EnvironmentCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> environment;
    std::map<std::string, std::string> values;    // parameter texts after initialisation
    std::map<std::string, uint32_t> numbers;      // what getParamAsULong reads
    const char* warning;                          // a fragment every WARN line holds
    // The exact number of WARN lines. Where it is 0, the fragment above is empty and goes unused.
    size_t warnings;
};

// What the environment makes of the parameters.
TEST_F(ConfigManagerTest, EnvironmentTable) {
    // A new-style variable that is present, even if empty, makes the legacy one ignored, so the
    // defaults 15, 60, 1 and 5 stay. Checking a text and reading its number are separate steps: "
    // 12 " passes, keeps its blanks and reads as 12; "1-2" passes and reads as 1; "12abc" is
    // refused and 15 stays. The limit 4294967296 reads as 2147483647, and the time-out -5 wraps to
    // 4294967296 - 5 = 4294967291. An empty LUM_HOST counts as not set.
    const std::vector<EnvironmentCase> cases = {
        {"legacy interval alone", {{"CONNECTION_RETRY_INTERVAL", "2"}},
         {{INTERVAL, "2"}, {RELOCATED_INTERVAL, "2"}, {LIMIT, "5"}, {RELOCATED_LIMIT, "5"}}, {}, "", 0},
        {"both legacy variables", {{"CONNECTION_RETRY_LIMIT", "7"}, {"CONNECTION_RETRY_INTERVAL", "2"}},
         {{LIMIT, "7"}, {RELOCATED_LIMIT, "7"}, {INTERVAL, "2"}, {RELOCATED_INTERVAL, "2"}}, {}, "", 0},
        {"legacy limit beside an empty new-style variable", {{"CONNECTION_RETRY_LIMIT", "7"}, {INTERVAL, ""}},
         {{LIMIT, "15"}, {RELOCATED_LIMIT, "60"}, {INTERVAL, "1"}, {RELOCATED_INTERVAL, "5"}}, {},
         "CONNECTION_RETRY_LIMIT parameter ignored.", 1},
        {"legacy limit not a number", {{"CONNECTION_RETRY_LIMIT", "abc"}},
         {{LIMIT, "5"}, {RELOCATED_LIMIT, "5"}, {INTERVAL, "3"}, {RELOCATED_INTERVAL, "3"}}, {},
         "invalid config param", 2},
        {"negative limit", {{LIMIT, "-1"}}, {{LIMIT, "15"}}, {}, "invalid config param", 1},
        {"limit with blanks around", {{LIMIT, " 12 "}}, {{LIMIT, " 12 "}}, {{LIMIT, 12}}, "", 0},
        {"limit with letters", {{LIMIT, "12abc"}}, {{LIMIT, "15"}}, {}, "invalid config param", 1},
        {"limit with an inner minus", {{LIMIT, "1-2"}}, {{LIMIT, "1-2"}}, {{LIMIT, 1}}, "", 0},
        {"limit beyond 32 bits", {{LIMIT, "4294967296"}}, {}, {{LIMIT, 2147483647u}}, "", 0},
        {"negative time-out", {{"API_CALL_TIMEOUT", "-5"}}, {{"API_CALL_TIMEOUT", "-5"}},
         {{"API_CALL_TIMEOUT", 4294967291u}}, "", 0},
        {"action time-out", {{"API_ACTION_TIMEOUT", "5"}}, {}, {{"API_ACTION_TIMEOUT", 5u}}, "", 0},
        {"action time-out without limit", {{"API_ACTION_TIMEOUT", "-1"}}, {}, {{"API_ACTION_TIMEOUT", 4294967295u}},
         "", 0},
        {"action time-out not a number", {{"API_ACTION_TIMEOUT", "soon"}}, {{"API_ACTION_TIMEOUT", "300"}}, {},
         "invalid config param", 1},
        {"wait limit", {{"KELO_RECONNECTION_WAIT_LIMIT", "5"}}, {}, {{"KELO_RECONNECTION_WAIT_LIMIT", 5u}}, "", 0},
        {"wait limit not a number", {{"KELO_RECONNECTION_WAIT_LIMIT", "-3"}}, {{"KELO_RECONNECTION_WAIT_LIMIT", "30"}},
         {}, "invalid config param", 1},
        {"unchecked parameter", {{"MAXSIZE_COMMON_DATA", "abc"}}, {{"MAXSIZE_COMMON_DATA", "abc"}}, {}, "", 0},
        {"empty value", {{"LUM_HOST", ""}, {"ORK_PORT", "1"}}, {{"LUM_HOST", "localhost"}, {"ORK_PORT", "1"}}, {},
         "", 0},
    };
    for (const EnvironmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own environment, collector and manager, in this order: the variables
        // must be set and the collector listening before initialisation, and the warnings of one
        // row must not count for the next.
        ConfigEnvironment environment(c.environment);
        testing_util::LogCollector log("api.base.ConfigManager", log4cxx::Level::getDebug());
        ConfigHolder config;
        ASSERT_EQ(0, config->initializeComponent(0));
        for (const auto& value : c.values) EXPECT_EQ(value.second, config->getParamAsString(value.first)) << value.first;
        for (const auto& number : c.numbers)
            EXPECT_EQ(number.second, config->getParamAsULong(number.first)) << number.first;
        const std::vector<std::string> warnings = log.messagesAt("WARN");
        EXPECT_EQ(c.warnings, warnings.size());
        for (const std::string& warning : warnings) EXPECT_NE(std::string::npos, warning.find(c.warning)) << warning;
    }
    // The typed getter has to give the same wrapped number that getParamAsULong gave for "-5" in
    // the table. The lambda builds an environment and a manager for this check alone.
    EXPECT_EQ(4294967291u, [] {
        ConfigEnvironment environment({{"API_CALL_TIMEOUT", "-5"}});
        ConfigHolder config;
        config->initializeComponent(0);
        return config->getTimeout();
    }());
}

TEST_F(ConfigManagerTest, BooleanTextsCompareExactly) {
    const struct {
        const char* value;
        int32_t code;
        bool result;
    } cases[] = {{"TRUE", kelo::KELO_E_NOT_BOOLEAN, false}, {"on", kelo::KELO_E_NOT_BOOLEAN, false},
                 {"y", 0, true}, {"t", 0, true}, {"1", 0, true}, {"0", 0, false}, {"no", 0, false}};
    for (const auto& c : cases) {
        // Initialisation accepts a text such as "on" for this parameter; the refusal comes when
        // the value is read as a boolean.
        ConfigEnvironment environment({{"APIDEBUG_BYPASS_LUM", c.value}});
        ConfigHolder config;
        ASSERT_EQ(0, config->initializeComponent(0));
        // Starts as the opposite of the expected answer, so a call that neither assigns nor raises
        // is noticed.
        bool result = !c.result;
        kelo_test::ErrorView raised = kelo_test::raisedBy([&] { result = config->getParamAsBool("APIDEBUG_BYPASS_LUM"); });
        EXPECT_EQ(c.code, raised.code) << c.value;
        if (c.code == 0)
            EXPECT_EQ(c.result, result) << c.value;
        else
            EXPECT_EQ("ConfigManager::getParamAsBool.unsupported conversion (to boolean)", raised.description);
    }
}

TEST_F(ConfigManagerTest, UnknownParameterIsReportedThenRaised) {
    ConfigEnvironment environment;
    ConfigHolder config;
    ASSERT_EQ(0, config->initializeComponent(0));
    // Opened after initialisation, so the three ERROR lines counted below come from the three
    // readers.
    testing_util::LogCollector log("api.base");
    // The last name differs from API_CALL_TIMEOUT in letter case alone and is unknown all the
    // same.
    const std::vector<std::function<void()>> readers = {
        [&] { config->getParamAsString("NO_SUCH"); }, [&] { config->getParamAsULong("NO_SUCH"); },
        [&] { config->getParamAsBool("api_call_timeout"); }};
    for (const auto& reader : readers) {
        kelo_test::ErrorView raised = kelo_test::raisedBy(reader);
        EXPECT_EQ(kelo::KELO_E_UNKNOWN_PARAM, raised.code);
        // The text names getParamAsString for all three readers: a number or boolean read of an
        // unknown name fails while its text is looked up, before any conversion.
        EXPECT_EQ("ConfigManager::getParamAsString.unknown param.{0}", raised.description);
    }
    std::vector<std::string> reports = log.messagesAt("ERROR");
    ASSERT_EQ(3u, reports.size());
    // The code is logged whole and in parts; the last part is its low end, 0x4e99 = 20121.
    for (const std::string& report : reports) EXPECT_NE(std::string::npos, report.find("(0x86004e99:1, 6, 20121)"));
}

TEST_F(ConfigManagerTest, InitialisesOnceUntilUninitialised) {
    ConfigEnvironment environment({{"ORK_HOST", "first"}});
    ConfigHolder config;
    ASSERT_EQ(0, config->initializeComponent(0));
    // The refusal comes back as a result and also leaves an error object on the thread, which the
    // next line takes.
    EXPECT_EQ(kelo::KELO_E_ALREADY_INITIALIZED, config->initializeComponent(0));
    kelo_test::ErrorView last = kelo_test::takeLastException();
    EXPECT_EQ(kelo::KELO_E_ALREADY_INITIALIZED, last.code);
    EXPECT_EQ("ConfigManager.Already Init", last.description);

    // Shutting down does not end the initialised state. That takes uninitializeComponent, and a
    // new initialisation is accepted after it.
    EXPECT_EQ(0, config->shutdownComponent());
    EXPECT_TRUE(config->isInitialized());
    EXPECT_EQ(0, config->uninitializeComponent());
    EXPECT_FALSE(config->isInitialized());
    // Set between the two initialisations, to show that the second one reads the environment again
    // and does not keep "first".
    testing_util::ScopedEnv second("ORK_HOST", "second");
    ASSERT_EQ(0, config->initializeComponent(0));
    EXPECT_EQ("second", config->getParamAsString("ORK_HOST"));
}

TEST_F(ConfigManagerTest, AnswersForItsComponentInterfaceOnly) {
    ConfigHolder config;
    void* out = nullptr;
    ASSERT_EQ(0, config->QueryInterface(kelo::IID_IApiComponent, &out));
    // The cast matters: with several base classes, an interface pointer can have another address
    // than the object it belongs to.
    EXPECT_EQ(static_cast<kelo::IApiComponent*>(config.manager), out);
    // A successful query hands over a reference, which the caller has to give back.
    static_cast<kelo::IApiComponent*>(out)->Release();
    EXPECT_EQ(kelo::KELO_E_NO_INTERFACE, config->QueryInterface(kelo::IID_IException, &out));
    EXPECT_EQ(std::string("Interface not supported - ") + kelo::IID_IException,
              kelo_test::takeLastException().description);
}

TEST_F(ConfigManagerTest, ValueOfAnAttributeWithoutValidatorIsRefused) {
    ConfigEnvironment environment;
    ConfigHolder config;
    ASSERT_EQ(0, config->initializeComponent(0));
    testing_util::LogCollector log("api.base.ConfigManager");
    kelo_test::ErrorView raised = kelo_test::raisedBy([&] { config->validate("noSuchTag", "tag"); });
    // The literal is too large for int32_t and so has an unsigned type; the cast gives it the sign
    // of the raised code.
    EXPECT_EQ(static_cast<int32_t>(0x8D00EA67), raised.code);
    EXPECT_EQ("No validator is registered for the attribute noSuchTag.", raised.description);
    EXPECT_TRUE(log.contains("ERROR", "No validator is registered for the attribute noSuchTag. {(0x8d00ea67:1, 13, 60007)@("));

    // Zero and a positive result such as 3 do not count as failed, so neither raises.
    EXPECT_NO_THROW(config->throwAppExceptionOnFailed(0));
    EXPECT_NO_THROW(config->throwAppExceptionOnFailed(3));
}

}  // namespace
