// How the director reads its settings: the command line, then the
// environment over it, then the defaults under KELO_HOME; and which port
// texts it takes.
#include "servers/lum/daemon/LumDaemon.h"
#include "servers/lum/support/LumErrors.h"
#include "testing/ScopedEnv.h"
#include "base/VorException.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <unistd.h>

namespace {

using testing_util::ScopedEnv;

// The director's variables, each unset unless a case sets it.
const char* const VARIABLES[] = {"LUM_ADMIN_PORT",     "LUM_SDK_PORT",          "LUM_APP_PROFILE_DIR",
                                 "LUM_APP_PROFILE_SCHEMA", "LUM_AUDIT_LOG",     "LUM_ADMIN_THREAD_POOL_SIZE",
                                 "LUM_LOG_PROPERTY_FILE",  "KELO_HOME",         "LUM_SLOW_DEBUG_STARTUP"};

struct SettingsCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::pair<const char*, const char*>> environment;
    LumDaemon::Settings expected;  // the texts compared below
};

LumDaemon::Settings expect(const char* admin, const char* sdk, const char* profiles, const char* schema,
                           int32_t threads, bool audit, const char* logFile) {
    LumDaemon::Settings s;
    s.adminPortText = admin;
    s.sdkPortText = sdk;
    s.profileDirectory = profiles;
    s.profileSchema = schema;
    s.adminThreads = threads;
    s.auditLogOn = audit;
    s.logConfigFile = logFile;
    return s;
}

std::string cwd() {
    char buffer[512];
    return getcwd(buffer, sizeof buffer) ? buffer : ".";
}

void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.name; }

class DaemonSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(DaemonSettingsTest, EnvironmentOverCommandLineOverDefaults) {
    const SettingsCase& c = GetParam();
    std::vector<std::unique_ptr<ScopedEnv>> unset;
    for (const char* name : VARIABLES) unset.push_back(std::make_unique<ScopedEnv>(name, nullptr));
    std::vector<std::unique_ptr<ScopedEnv>> set;
    for (const auto& [name, value] : c.environment) set.push_back(std::make_unique<ScopedEnv>(name, value));

    std::vector<std::string> words = {"lum"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    LumDaemon daemon;
    ASSERT_TRUE(daemon.parseArgs(static_cast<int>(argv.size()), argv.data()));
    daemon.readEnvironment();
    const LumDaemon::Settings& s = daemon.settings();
    const std::string here = cwd();
    auto filled = [&](const ACE_CString& text) {
        std::string t = text.c_str();
        const size_t at = t.find("{cwd}");
        return at == std::string::npos ? t : t.replace(at, 5, here);
    };
    EXPECT_STREQ(c.expected.adminPortText.c_str(), s.adminPortText.c_str());
    EXPECT_STREQ(c.expected.sdkPortText.c_str(), s.sdkPortText.c_str());
    EXPECT_EQ(filled(c.expected.profileDirectory), s.profileDirectory.c_str());
    EXPECT_STREQ(c.expected.profileSchema.c_str(), s.profileSchema.c_str());
    EXPECT_EQ(c.expected.adminThreads, s.adminThreads);
    EXPECT_EQ(c.expected.auditLogOn, s.auditLogOn);
    EXPECT_EQ(filled(c.expected.logConfigFile), s.logConfigFile.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DaemonSettingsTest,
    ::testing::Values(
        SettingsCase{"OptionsAlone",
                     {"-a", "9000", "-s", "9001", "-p", "/p", "-x", "/x.xsd", "-n", "5x", "-l", "/l.properties"},
                     {{"KELO_HOME", "/k"}},
                     expect("9000", "9001", "/p", "/x.xsd", 5, false, "/l.properties")},
        SettingsCase{"EnvironmentWins",
                     {"-a", "9000", "-s", "9001", "-p", "/p", "-x", "/x.xsd", "-n", "5", "-l", "/l.properties"},
                     {{"LUM_ADMIN_PORT", "1"},
                      {"LUM_SDK_PORT", "2"},
                      {"LUM_APP_PROFILE_DIR", "/e"},
                      {"LUM_APP_PROFILE_SCHEMA", "/e.xsd"},
                      {"LUM_ADMIN_THREAD_POOL_SIZE", "7"},
                      {"LUM_LOG_PROPERTY_FILE", "/e.properties"}},
                     expect("1", "2", "/e", "/e.xsd", 7, false, "/e.properties")},
        SettingsCase{"OperandsBeforeOptions", {"word", "-s", "3"}, {{"KELO_HOME", "/k"}},
                     expect("", "3", "/k//profiles", "", 0, false, "/k//conf//lum.log4j.properties")},
        SettingsCase{"WithoutKeloHomeTheWorkingFolder", {}, {},
                     expect("", "", "{cwd}//profiles", "", 0, false, "{cwd}//conf//lum.log4j.properties")},
        SettingsCase{"EmptyKeloHomeIsUnset", {}, {{"KELO_HOME", ""}},
                     expect("", "", "{cwd}//profiles", "", 0, false, "{cwd}//conf//lum.log4j.properties")},
        SettingsCase{"AuditOnInAnyCase", {}, {{"KELO_HOME", "/k"}, {"LUM_AUDIT_LOG", "oN"}},
                     expect("", "", "/k//profiles", "", 0, true, "/k//conf//lum.log4j.properties")},
        SettingsCase{"AuditOffForAnyOtherValue", {}, {{"KELO_HOME", "/k"}, {"LUM_AUDIT_LOG", "yes"}},
                     expect("", "", "/k//profiles", "", 0, false, "/k//conf//lum.log4j.properties")}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

// The port texts: an integer text read in base 10, within 1 to 65535.
TEST(DaemonPortTest, PortTextsAreDecimalWithinTheRange) {
    const std::vector<std::pair<const char*, std::optional<int32_t>>> cases = {
        {"8080", 8080}, {"08080", 8080}, {" 17 ", 17}, {"1", 1},       {"65535", 65535}, {"0", std::nullopt},
        {"-5", std::nullopt}, {"65536", std::nullopt}, {"70000", std::nullopt}, {"", std::nullopt},
        {"1e3", std::nullopt}, {"0x10", std::nullopt}, {"99999999999", std::nullopt},
    };
    testing_util::ScopedEnv sdk("LUM_SDK_PORT", nullptr);
    testing_util::ScopedEnv profiles("LUM_APP_PROFILE_DIR", "/tmp");
    for (const auto& [text, port] : cases) {
        testing_util::ScopedEnv admin("LUM_ADMIN_PORT", text);
        LumDaemon daemon;
        char program[] = "lum";
        char option[] = "-s";
        char sdkPort[] = "9";
        char* argv[] = {program, option, sdkPort};
        ASSERT_TRUE(daemon.parseArgs(3, argv));
        daemon.readEnvironment();
        try {
            daemon.validateSettings();
            ASSERT_TRUE(port.has_value()) << "'" << text << "' was taken";
            EXPECT_EQ(*port, daemon.settings().adminPort) << text;
            EXPECT_EQ(9, daemon.settings().sdkPort);
        } catch (VorException* e) {
            std::unique_ptr<VorException> exception(e);
            std::unique_ptr<IVorErrorInfo> error(e->getErrorInfo());
            EXPECT_FALSE(port.has_value()) << "'" << text << "' was refused";
            EXPECT_EQ(lum::ADMIN_PORT_INVALID, e->getCode()) << text;
            ASSERT_EQ(3u, error->getArguments().size());
            EXPECT_STREQ(text, error->getArguments()[0].c_str());
        }
    }
}

}  // namespace
