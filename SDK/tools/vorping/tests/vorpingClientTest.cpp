// The diagnostic client's settings in-process: after the command line, after
// the configuration file, and with the default-credential file.
#include "SDK/tools/vorping/vorpingClient.h"

#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using testing_util::ScopedEnv;
using testing_util::TempDir;
using testing_util::writeFile;

using Change = std::function<void(vorpingSettings&)>;

void expectSettings(const vorpingSettings& actual, const vorpingSettings& expected) {
    EXPECT_EQ(actual.inputSize, expected.inputSize);
    EXPECT_EQ(actual.outputSize, expected.outputSize);
    EXPECT_EQ(actual.runTimeMs, expected.runTimeMs);
    EXPECT_EQ(actual.commonDataSize, expected.commonDataSize);
    EXPECT_EQ(actual.tasksPerRun, expected.tasksPerRun);
    EXPECT_EQ(actual.testRuns, expected.testRuns);
    EXPECT_EQ(actual.synchronous, expected.synchronous);
    EXPECT_EQ(actual.consumeCpu, expected.consumeCpu);
    EXPECT_EQ(actual.showDetails, expected.showDetails);
    EXPECT_EQ(actual.userName, expected.userName);
    EXPECT_EQ(actual.password, expected.password);
    EXPECT_EQ(actual.applicationName, expected.applicationName);
    EXPECT_EQ(actual.sessionType, expected.sessionType);
    EXPECT_EQ(actual.sessionTag, expected.sessionTag);
    EXPECT_EQ(actual.taskTag, expected.taskTag);
    EXPECT_EQ(actual.summaryFileName, expected.summaryFileName);
    EXPECT_EQ(actual.configFileName, expected.configFileName);
    EXPECT_EQ(actual.testType, expected.testType);
    EXPECT_EQ(actual.cpuCount, expected.cpuCount);
    EXPECT_EQ(actual.installRoot, expected.installRoot);
}

// The defaults a client starts with, independent of the code's own initialisers.
vorpingSettings documentedDefaults() {
    vorpingSettings s;
    s.inputSize = 64;
    s.outputSize = 128;
    s.runTimeMs = 50;
    s.commonDataSize = 0;
    s.tasksPerRun = 20;
    s.testRuns = 1;
    s.synchronous = false;
    s.consumeCpu = false;
    s.showDetails = true;
    s.userName = s.password = s.sessionTag = s.taskTag = s.configFileName = s.installRoot = "";
    s.applicationName = "vorping4.0";
    s.sessionType = "RecoverableAllHistoricalData";
    s.summaryFileName = "vorping.summary";
    s.testType = "submission";
    s.cpuCount = 0;
    return s;
}

struct ParsedClient {
    kelo::TimeMark start;
    vorpingClient client{"-", start};
    bool parsed = false;
    std::string output;

    explicit ParsedClient(const std::vector<const char*>& words) {
        testing::internal::CaptureStdout();
        parsed = client.parse(static_cast<int>(words.size()), words.data());
        output = testing::internal::GetCapturedStdout();
    }
};

struct OptionCase {
    const char* label;
    std::vector<const char*> words;
    Change change;
    std::vector<std::string> marked;
    std::vector<std::string> unmarked;
};

// Cases are named by their label in test output.
void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.label;
}

class OptionTest : public testing::TestWithParam<OptionCase> {};

TEST_P(OptionTest, SettingsAfterTheCommandLine) {
    const OptionCase& c = GetParam();
    ScopedEnv home("KELO_HOME", nullptr);
    ParsedClient parsed(c.words);
    ASSERT_TRUE(parsed.parsed) << parsed.output;
    EXPECT_EQ(parsed.output, "");
    vorpingSettings expected = documentedDefaults();
    if (c.change) {
        c.change(expected);
    }
    expectSettings(parsed.client.settings(), expected);
    for (const std::string& key : c.marked) {
        EXPECT_TRUE(parsed.client.isOptionSet(key)) << key;
    }
    for (const std::string& key : c.unmarked) {
        EXPECT_FALSE(parsed.client.isOptionSet(key)) << key;
    }
}

void taskOverhead(vorpingSettings& s) {
    s.testType = "taskoverhead";
    s.tasksPerRun = 20;
    s.runTimeMs = 0;
    s.inputSize = s.outputSize = 1024;
    s.commonDataSize = 0;
    s.sessionType = "UnrecoverableNoHistoricalData";
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, OptionTest,
    testing::Values(
        OptionCase{"defaults", {}, nullptr, {}, {"SUMMARY_FILE_NAME", "LOG_REPORT", "CLIENT_TYPE", "NO_SUCH_KEY"}},
        OptionCase{"taskOverhead", {"-T", "t"}, taskOverhead, {}, {"NUMBER_OF_TASKS_PER_TESTRUN"}},
        OptionCase{"tasksBeforeTest",
                   {"-m", "5", "-T", "t"},
                   [](vorpingSettings& s) { taskOverhead(s), s.tasksPerRun = 5; },
                   {"NUMBER_OF_TASKS_PER_TESTRUN"},
                   {}},
        OptionCase{"tasksAfterTest",
                   {"-T", "t", "-m", "5"},
                   [](vorpingSettings& s) { taskOverhead(s), s.tasksPerRun = 5; },
                   {"NUMBER_OF_TASKS_PER_TESTRUN"},
                   {}},
        OptionCase{"sessionTypeKept",
                   {"-s", "RecoverableNoHistoricalData", "-T", "taskoverhead"},
                   [](vorpingSettings& s) { taskOverhead(s), s.sessionType = "RecoverableNoHistoricalData"; },
                   {"SESSION_TYPE"},
                   {}},
        OptionCase{"efficiency",
                   {"-T", "e"},
                   [](vorpingSettings& s) {
                       s.testType = "efficiency";
                       s.tasksPerRun = 10000;
                       s.runTimeMs = 1000;
                       s.inputSize = s.outputSize = 1024;
                       s.commonDataSize = 100;
                       s.sessionType = "UnrecoverableNoHistoricalData";
                   },
                   {},
                   {}},
        OptionCase{"summaryDefault",
                   {"-l"},
                   nullptr,
                   {"LOG_REPORT"},
                   {"SUMMARY_FILE_NAME"}},
        OptionCase{"summaryNamed",
                   {"-l", "x.sum"},
                   [](vorpingSettings& s) { s.summaryFileName = "x.sum"; },
                   {"LOG_REPORT", "SUMMARY_FILE_NAME"},
                   {}},
        OptionCase{"configDefault", {"-f"}, [](vorpingSettings& s) { s.configFileName = "vorping.conf"; }, {}, {}},
        OptionCase{"negativeCpusReachTheCheck", {"-N", " -3"}, [](vorpingSettings& s) { s.cpuCount = -3; }, {}, {}},
        OptionCase{"runTimeAtItsLimit",
                   {"-r", "86400000", "-i", "0", "-o", "300000000", "-c", "0"},
                   [](vorpingSettings& s) {
                       s.runTimeMs = 86400000;
                       s.inputSize = 0;
                       s.outputSize = 300000000;
                   },
                   {"TASK_RUN_TIME_IN_MILLISECONDS", "INPUT_MSG_SIZE_IN_BYTES", "OUTPUT_MESSAGE_SIZE_IN_BYTES",
                    "COMMON_DATA_SIZE_IN_BYTES"},
                   {}},
        OptionCase{"textsAndSwitches",
                   {"-t", "sync", "-u", "u1", "-x", "p1", "-a", "app", "-g", "st", "-k", "tt", "-n", "3", "-d",
                    "-z", "-p", "-j"},
                   [](vorpingSettings& s) {
                       s.synchronous = true;
                       s.userName = "u1";
                       s.password = "p1";
                       s.applicationName = "app";
                       s.sessionTag = "st";
                       s.taskTag = "tt";
                       s.testRuns = 3;
                       s.showDetails = false;
                       s.consumeCpu = true;
                   },
                   {"CLIENT_TYPE", "USERNAME", "PASSWORD", "APPLICATION_NAME", "SESSION_TAG", "TASK_TAG",
                    "NUMBER_OF_TESTRUNS", "SERVICE_USE_REAL_CPU", "HOST_STATUS", "SVC_LOG_TAG"},
                   {}}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.label); });

TEST(vorpingClientTest, TestTypesHaveTheirPrintedNames) {
    EXPECT_STREQ(testPrintedName("submission"), "Complete Workload Cycle");
    EXPECT_STREQ(testPrintedName("efficiency"), "CPU Efficiency");
    EXPECT_STREQ(testPrintedName("taskoverhead"), "Task Overhead");
    EXPECT_STREQ(testPrintedName("t"), "");
}

TEST(vorpingClientTest, EveryRefusedOptionIsReportedAndTheRestApplied) {
    ScopedEnv home("KELO_HOME", nullptr);
    ParsedClient parsed({"-m", "0", "-a", "app", "-T", "x", "-t", "fast"});
    EXPECT_FALSE(parsed.parsed);
    EXPECT_EQ(parsed.output,
              "Number of tasks must be at least 1.\n"
              "Wrong test type. Enter \"taskoverhead\" \n"
              "error client type.\n");
    EXPECT_EQ(parsed.client.settings().tasksPerRun, 20);
    EXPECT_EQ(parsed.client.settings().applicationName, "app");
    EXPECT_FALSE(parsed.client.isOptionSet("NUMBER_OF_TASKS_PER_TESTRUN"));
}

// ---- configuration file

struct ConfigCase {
    const char* label;
    std::string lines;
    std::vector<const char*> words;  // before "-f <file>"
    bool result;
    Change change;
    std::string output;
};

// Cases are named by their label in test output.
void PrintTo(const ConfigCase& c, std::ostream* os) {
    *os << c.label;
}

class ConfigFileTest : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigFileTest, FileSettingsUnlessTheCommandLineSetThem) {
    const ConfigCase& c = GetParam();
    ScopedEnv home("KELO_HOME", nullptr);
    TempDir dir;
    const std::string file = dir.file("test.conf");
    writeFile(file, c.lines);
    std::vector<const char*> words = c.words;
    words.push_back("-f");
    words.push_back(file.c_str());
    ParsedClient parsed(words);
    ASSERT_TRUE(parsed.parsed) << parsed.output;

    testing::internal::CaptureStdout();
    const bool result = parsed.client.readConfigFile();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(output, c.output);
    vorpingSettings expected = documentedDefaults();
    expected.configFileName = file;
    if (c.change) {
        c.change(expected);
    }
    expectSettings(parsed.client.settings(), expected);
}

void synchronous(vorpingSettings& s) {
    s.synchronous = true;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigFileTest,
    testing::Values(
        ConfigCase{"keyUpperCased", "number_of_testruns=3\n", {}, true,
                   [](vorpingSettings& s) { s.testRuns = 3; }, ""},
        ConfigCase{"clientType", "CLIENT_TYPE=sync\n", {}, true, synchronous, ""},
        ConfigCase{"clientTypeUpperCased", "CLIENT_TYPE=Sync\n", {}, true, synchronous, ""},
        ConfigCase{"commandLineWins", "CLIENT_TYPE=sync\nNUMBER_OF_TASKS_PER_TESTRUN=7\n", {"-t", "async", "-m", "3"},
                   true, [](vorpingSettings& s) { s.tasksPerRun = 3; }, ""},
        ConfigCase{"unknownKeyStops", "NUMBER_OF_TESTRUNS=2\nFOO=1\nNUMBER_OF_TASKS_PER_TESTRUN=7\n", {}, false,
                   [](vorpingSettings& s) { s.testRuns = 2; }, "unknown option: FOO.\n"},
        ConfigCase{"emptyValueAndNoEquals", "SESSION_TYPE=\njust some words\n\nTASK_TAG=a=b\n", {}, true,
                   [](vorpingSettings& s) { s.taskTag = "a=b"; }, ""},
        ConfigCase{"keyNotTrimmed", "TASK_TAG =x\n", {}, false, nullptr, "unknown option: TASK_TAG .\n"},
        ConfigCase{"commonDataNegative", "COMMON_DATA_SIZE_IN_BYTES=-1\n", {}, false, nullptr,
                   "Size of common data cannot be negative.\n"},
        ConfigCase{"ranges",
                   "INPUT_MSG_SIZE_IN_BYTES=300000000\nTASK_RUN_TIME_IN_MILLISECONDS=0\n"
                   "NUMBER_OF_TASKS_PER_TESTRUN=1000001\n",
                   {}, false, [](vorpingSettings& s) { s.inputSize = 300000000, s.runTimeMs = 0; },
                   "Number of tasks cannot be greater than 1000000.\n"},
        ConfigCase{"outputTooLarge", "OUTPUT_MESSAGE_SIZE_IN_BYTES=300000001\n", {}, false, nullptr,
                   "Size of output cannot be greater than 300000000.\n"},
        ConfigCase{"realCpu", "SERVICE_USE_REAL_CPU=y\n", {}, true,
                   [](vorpingSettings& s) { s.consumeCpu = true; }, ""},
        ConfigCase{"realCpuWrong", "SERVICE_USE_REAL_CPU=x\n", {}, false, nullptr,
                   "error: should be Y or N for SERVICE_USE_REAL_CPU.\n"},
        ConfigCase{"clientTypeWrong", "CLIENT_TYPE=fast\n", {}, false, nullptr, "unknown client type :fast.\n"},
        ConfigCase{"crLfLines",
                   "APPLICATION_NAME=app\r\nSESSION_TAG=tag\r\nSESSION_TYPE=T\r\nCLIENT_TYPE=async\r\n", {}, true,
                   [](vorpingSettings& s) { s.applicationName = "app", s.sessionTag = "tag", s.sessionType = "T"; },
                   ""},
        ConfigCase{"longLineSkipped", "TASK_TAG=" + std::string(291, 'x') + "\nNUMBER_OF_TESTRUNS=2\n", {}, true,
                   [](vorpingSettings& s) { s.testRuns = 2; }, ""},
        ConfigCase{"longestLineRead", "TASK_TAG=" + std::string(90, 'y') + "\r\nSESSION_TAG=" +
                                          std::string(100 - 12, 'z') + "\n",
                   {}, true, [](vorpingSettings& s) { s.taskTag = std::string(90, 'y'); }, ""},
        ConfigCase{"lastLineWithoutLineEnd", "NUMBER_OF_TESTRUNS=4", {}, true,
                   [](vorpingSettings& s) { s.testRuns = 4; }, ""}),
    [](const testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.label); });

TEST(ConfigFileTest, NoFileNamedReadsNothing) {
    ParsedClient parsed({});
    EXPECT_TRUE(parsed.client.readConfigFile());
}

TEST(ConfigFileTest, AFileThatCannotBeOpenedFails) {
    TempDir dir;
    for (const std::string& name : {dir.file("missing.conf"), dir.path()}) {
        ParsedClient parsed({"-f", name.c_str()});
        testing::internal::CaptureStdout();
        EXPECT_FALSE(parsed.client.readConfigFile()) << name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), " Error when open file :" + name + ".\n");
    }
}

// ---- default credential

enum class CredentialFile { None, Private, Open, Link, OtherOwner };

struct CredentialCase {
    const char* label;
    CredentialFile file;
    std::vector<const char*> words;
    std::string userName;
    std::string password;
    bool rejected;
};

// Cases are named by their label in test output.
void PrintTo(const CredentialCase& c, std::ostream* os) {
    *os << c.label;
}

class DefaultCredentialTest : public testing::TestWithParam<CredentialCase> {};

TEST_P(DefaultCredentialTest, UsedOnlyFromAPrivateFileOfThisUser) {
    const CredentialCase& c = GetParam();
    TempDir home;
    ASSERT_EQ(::mkdir(home.file("conf").c_str(), 0700), 0);
    const std::string path = home.file("conf/vorping.credential");
    const std::string text = "bob\npw\n";
    switch (c.file) {
    case CredentialFile::None:
        break;
    case CredentialFile::Private:
    case CredentialFile::Open:
    case CredentialFile::OtherOwner:
        writeFile(path, text);
        ASSERT_EQ(::chmod(path.c_str(), c.file == CredentialFile::Open ? 0644 : 0600), 0);
        if (c.file == CredentialFile::OtherOwner) {
            if (::geteuid() != 0) {
                GTEST_SKIP() << "needs root to give the file away";
            }
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        }
        break;
    case CredentialFile::Link:
        writeFile(home.file("real"), text);
        ASSERT_EQ(::chmod(home.file("real").c_str(), 0600), 0);
        ASSERT_EQ(::symlink(home.file("real").c_str(), path.c_str()), 0);
        break;
    }
    ScopedEnv env("KELO_HOME", home.path().c_str());
    ParsedClient parsed(c.words);
    ASSERT_TRUE(parsed.parsed);
    testing::internal::CaptureStdout();
    parsed.client.loadDefaultCredential();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(parsed.client.settings().userName, c.userName);
    EXPECT_EQ(parsed.client.settings().password, c.password);
    EXPECT_EQ(output, c.rejected ? path + ": not used: it must be readable by its owner only.\n" : "");
    EXPECT_EQ(testing_util::readFile(home.file(c.file == CredentialFile::Link ? "real" : "conf/vorping.credential")),
              c.file == CredentialFile::None ? "" : text);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DefaultCredentialTest,
    testing::Values(CredentialCase{"private", CredentialFile::Private, {}, "bob", "pw", false},
                    CredentialCase{"userGiven", CredentialFile::Private, {"-u", "carol"}, "carol", "pw", false},
                    CredentialCase{"bothGiven", CredentialFile::Private, {"-u", "carol", "-x", "s"}, "carol", "s",
                                   false},
                    CredentialCase{"readableByOthers", CredentialFile::Open, {}, "", "", true},
                    CredentialCase{"symbolicLink", CredentialFile::Link, {}, "", "", true},
                    CredentialCase{"otherOwner", CredentialFile::OtherOwner, {}, "", "", true},
                    CredentialCase{"noFile", CredentialFile::None, {"-x", "s"}, "", "s", false}),
    [](const testing::TestParamInfo<CredentialCase>& info) { return std::string(info.param.label); });

TEST(DefaultCredentialTest, NoInstallationRootGivesEmptyTexts) {
    for (const char* root : {static_cast<const char*>(nullptr), ""}) {
        ScopedEnv env("KELO_HOME", root);
        ParsedClient parsed({});
        testing::internal::CaptureStdout();
        parsed.client.loadDefaultCredential();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(parsed.client.settings().installRoot, "");
        EXPECT_EQ(parsed.client.settings().userName, "");
        EXPECT_EQ(parsed.client.settings().password, "");
    }
}

}  // namespace
