// Runs the built vorping with no stack running and compares its standard
// output byte for byte, and its exit status.
#include "ChildProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <regex>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testing_util::ChildProcess;
using testing_util::readFile;
using testing_util::TempDir;
using testing_util::writeFile;

struct ProgramRun {
    std::string output;
    int status;
};

// Runs in dir with KELO_HOME unset; config, when given, is written to
// dir/vorping.conf first.
ProgramRun runVorping(const std::vector<std::string>& words, const std::string& config = "") {
    TempDir dir;
    if (!config.empty()) {
        writeFile(dir.file("vorping.conf"), config);
    }
    std::vector<std::string> argv{VORPING_PROGRAM};
    argv.insert(argv.end(), words.begin(), words.end());
    const std::string outputFile = dir.file("output");
    int status = -1;
    {
        ChildProcess vorping(argv, {{"KELO_HOME", ""}}, dir.path(), outputFile);
        status = vorping.wait(60000);
    }
    return {readFile(outputFile), status};
}

struct ProgramCase {
    const char* label;
    std::vector<std::string> words;
    std::string config;
    // "<usage>" at the end stands for the usage block; "<connect>" for a
    // failed connection (no stack runs): one line "exception caught ... "
    // and the library's reason.
    std::string output;
    int status;
};

// Cases are named by their label in test output.
void PrintTo(const ProgramCase& c, std::ostream* os) {
    *os << c.label;
}

class VorpingProgramTest : public testing::TestWithParam<ProgramCase> {};

TEST_P(VorpingProgramTest, PrintsExactlyAndEndsWithItsStatus) {
    const ProgramCase& c = GetParam();
    const std::string usage = readFile(VORPING_USAGE_FILE);
    ASSERT_EQ(usage.size(), 1335u);
    std::string expected = c.output;
    const std::string marker = "<usage>";
    if (expected.size() >= marker.size() && expected.compare(expected.size() - marker.size(), marker.size(), marker) == 0) {
        expected.replace(expected.size() - marker.size(), marker.size(), usage);
    }
    const ProgramRun run = runVorping(c.words, c.config);
    const std::string connect = "<connect>";
    if (expected.size() >= connect.size() && expected.compare(expected.size() - connect.size(), connect.size(), connect) == 0) {
        expected.replace(expected.size() - connect.size(), connect.size(), "exception caught ... ");
        EXPECT_EQ(run.output.substr(0, expected.size()), expected);
        EXPECT_EQ(run.output.find('\n', expected.size()), run.output.size() - 1) << run.output;
    } else {
        EXPECT_EQ(run.output, expected);
    }
    EXPECT_EQ(run.status, c.status);
}

const char* const kTestRefusal = "Wrong test type. Enter \"taskoverhead\" \n";
const std::string kBanner = std::string(60, '-') +
                            "\nVoralis Ping Utility.\n\n"
                            "Use this utility to test and verify that components are working and responsive. \n"
                            "Vary the workload to try out different Voralis workload conditions. \n"
                            "This client/service was developed using Voralis Solo Edition APIs.\n\n";

INSTANTIATE_TEST_SUITE_P(
    CommandLine, VorpingProgramTest,
    testing::Values(
        ProgramCase{"usage", {"-h"}, "", "<usage>", 0},
        ProgramCase{"usageAfterOtherOptions", {"-m", "5", "-h", "-m", "0"}, "", "<usage>", 0},
        ProgramCase{"noOptions", {}, "", kBanner + "<connect>", 0},
        ProgramCase{"hostStatus", {"-p"}, "", "Checking the status of the compute nodes. It may take a while...\n<connect>", 0},
        ProgramCase{"asyncTaskOverhead", {"-t", "async", "-T", "t"}, "",
                    "The option to run asynchronous vorping client cannot be combined with taskoverhead test.\n", 0},
        ProgramCase{"consumeCpuEfficiency", {"-z", "-T", "e"}, "",
                    "The option to consume CPU cycles cannot be combined with \"-T\".\n", 0},
        ProgramCase{"consumeCpuTaskOverhead", {"-T", "t", "-z"}, "",
                    "The option to consume CPU cycles cannot be combined with \"-T\".\n", 0},
        ProgramCase{"tooFewTasks", {"-m", "0"}, "", "Number of tasks must be at least 1.\n", 0},
        ProgramCase{"tooManyTasks", {"-m", "1000001"}, "", "Number of tasks cannot be greater than 1000000.\n", 0},
        ProgramCase{"runTimeTooLong", {"-r", "86400001"}, "", "Runtime cannot be greater than 86400000 milliseconds.\n",
                    0},
        ProgramCase{"commonDataNegative", {"-c", " -1"}, "", "Size of common data can't be negative.\n", 0},
        ProgramCase{"inputTooLarge", {"-i", "300000001"}, "", "Size of input cannot be greater than 300000000.\n", 0},
        ProgramCase{"outputNegative", {"-o", " -1"}, "", "Size of output cannot be negative.\n", 0},
        ProgramCase{"runTimeNegative", {"-r", " -1"}, "", "Runtime cannot be negative.\n", 0},
        ProgramCase{"noCpus", {"-N", "0"}, "", "Number of CPUs cannot be 0.\n", 0},
        ProgramCase{"clientType", {"-t", "fast"}, "", "error client type.\n", 0},
        ProgramCase{"clientTypeCase", {"-t", "Sync"}, "", "error client type.\n", 0},
        ProgramCase{"testType", {"-T", "x"}, "", kTestRefusal, 0},
        ProgramCase{"testTypeTooLong", {"-T", "taskoverheads"}, "", kTestRefusal, 0},
        ProgramCase{"overflow", {"-m", "99999999999"}, "", "Overflow: 99999999999 is out of range.\n", 1},
        ProgramCase{"notANumber", {"-m", "x7"}, "", "x7 is not a valid number. \n", 1},
        ProgramCase{"numberStopsAtOnce", {"-m", "0", "-n", "abc", "-h"}, "",
                    "Number of tasks must be at least 1.\nabc is not a valid number. \n", 1},
        ProgramCase{"unknownOption", {"-q"}, "", "unrecognized option: -q\n<usage>", 0},
        ProgramCase{"valueIsAnOption", {"-n", "-5"}, "",
                    "error: -n must be followed by a value, not an option.\n<usage>", 0},
        ProgramCase{"valueMissing", {"-m"}, "", "option -m must be followed by a value.\n<usage>", 0},
        ProgramCase{"plainWord", {"alice"}, "", "invalid options.\n<usage>", 0},
        ProgramCase{"slashPrefix", {"/u", "alice"}, "", "invalid options.\n<usage>", 0},
        ProgramCase{"joinedValue", {"-t5"}, "", "unrecognized option: -t5\n<usage>", 0},
        ProgramCase{"configMissing", {"-f", "missing.conf"}, "",
                    kBanner + " Error when open file :missing.conf.\nerror when read the configuration file: missing.conf.\n", 0},
        ProgramCase{"configUnknownKey", {"-f"}, "NUMBER_OF_TESTRUNS=2\nFOO=1\n",
                    kBanner + "unknown option: FOO.\nerror when read the configuration file: vorping.conf.\n", 0},
        ProgramCase{"configNotANumber", {"-f"}, "NUMBER_OF_TESTRUNS=many\n", kBanner + "many is not a valid number. \n", 1},
        ProgramCase{"configRead", {"-f", "vorping.conf"}, "client_type=SYNC\nNUMBER_OF_TESTRUNS=2\n",
                    kBanner + "<connect>", 0},
        ProgramCase{"configNotReadAfterRefusal", {"-m", "0", "-f"}, "FOO=1\n", "Number of tasks must be at least 1.\n",
                    0}),
    [](const testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.label); });

TEST(VorpingProgramTest, VersionIsTwoLines) {
    const ProgramRun run = runVorping({"-V"});
    EXPECT_EQ(run.status, 0);
    const size_t firstEnd = run.output.find('\n');
    ASSERT_NE(firstEnd, std::string::npos) << run.output;
    EXPECT_TRUE(std::regex_match(run.output.substr(0, firstEnd), std::regex("^Voralis 4\\.0\\.0\\.[0-9]+, .+$")))
        << run.output;
    const std::string rest = run.output.substr(firstEnd + 1);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.find('\n'), rest.size() - 1) << run.output;
}

}  // namespace
