// Runs the built vorping with no stack running and compares its standard
// output byte for byte, its standard error and its exit status.
#include "testing/Regex.h"
#include "testing/TempDir.h"
#include "CLI_R/common/tests/ToolRun.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using testing_util::readFile;
using testing_util::TempDir;
using testing_util::writeFile;

// Runs in a fresh folder with KELO_HOME unset; config, when given, is
// written to its vorping.conf first.
cli_test::ToolResult runVorping(const std::vector<std::string>& words, const std::string& config = "") {
    // Has to live until the tool has ended, since it holds both the working folder and the log
    // folder of this run.
    TempDir dir;
    // An empty config means no file at all, so a case cannot ask for an empty vorping.conf.
    if (!config.empty()) {
        writeFile(dir.file("vorping.conf"), config);
    }
    // The client library's log goes to the user's state folder: this one's own.
    return cli_test::runTool(VORPING_PROGRAM, words, {{"KELO_HOME", cli_test::UNSET}, {"XDG_STATE_HOME", dir.file("state")}},
                             "", dir.path());
}

struct ProgramCase {
    // Also becomes part of the test's name through the lambda at the end of the table, so labels
    // must be unique and made of letters, digits and underscores.
    const char* label;
    std::vector<std::string> words;
    std::string config;
    // "<usage>" at the end stands for the usage block; "<connect>" for a
    // failed connection (no stack runs): one line "exception caught ... "
    // and the library's reason.
    std::string output;
    int status;
    // The reason on standard error, after "vorping: "; "" for none. For a
    // failed connection it is the library's reason, as standard output says.
    std::string reason;
};

// Cases are named by their label in test output.
void PrintTo(const ProgramCase& c, std::ostream* os) {
    *os << c.label;
}

class VorpingProgramTest : public testing::TestWithParam<ProgramCase> {};

TEST_P(VorpingProgramTest, PrintsExactlyAndEndsWithItsStatus) {
    const ProgramCase& c = GetParam();
    const std::string usage = readFile(VORPING_USAGE_FILE);
    // Pins the size of the usage text, so that a file that came back empty cannot turn the usage
    // cases into comparisons with nothing. Changing the usage text means changing this number too.
    ASSERT_EQ(usage.size(), 1335u);
    std::string expected = c.output;
    const std::string marker = "<usage>";
    // The size test comes first because the subtraction is unsigned: for an output shorter than
    // the marker's seven characters it would wrap, and compare would throw out_of_range.
    if (expected.size() >= marker.size() && expected.compare(expected.size() - marker.size(), marker.size(), marker) == 0) {
        expected.replace(expected.size() - marker.size(), marker.size(), usage);
    }
    const cli_test::ToolResult run = runVorping(c.words, c.config);
    const std::string connect = "<connect>";
    std::string reason = c.reason;
    // The library's reason is not fixed in the table, so this branch checks the shape of the
    // output: the known beginning, then one line that is not empty.
    if (expected.size() >= connect.size() && expected.compare(expected.size() - connect.size(), connect.size(), connect) == 0) {
        expected.replace(expected.size() - connect.size(), connect.size(), "exception caught ... ");
        EXPECT_EQ(run.out.substr(0, expected.size()), expected);
        // The first newline after the known beginning must also be the last byte, so the reason
        // fills exactly one line and nothing follows it.
        EXPECT_EQ(run.out.find('\n', expected.size()), run.out.size() - 1) << run.out;
        // Cuts out the text between the beginning and the final newline: for "exception caught ...
        // abc\n" the beginning has 21 characters and the output 25, which leaves 25 - 21 - 1 = 3.
        // The comparison keeps the subtraction from wrapping when the output stops early. The
        // row's own reason is replaced here, so a "" in a "<connect>" row does not stand for a
        // silent standard error.
        reason = run.out.size() > expected.size() ? run.out.substr(expected.size(), run.out.size() - expected.size() - 1) : "";
        EXPECT_FALSE(reason.empty()) << run.out;
    } else {
        EXPECT_EQ(run.out, expected);
    }
    // Standard error holds either nothing or just this one line. After a failed connection the
    // check proves that both streams give the same reason, whatever its wording.
    EXPECT_EQ(run.err, reason.empty() ? "" : "vorping: " + reason + "\n");
    EXPECT_EQ(run.status, c.status);
}

// The blank before the newline is part of the text, and the reasons in the two test type rows end
// with it as well.
const char* const kTestRefusal = "Wrong test type. Enter \"taskoverhead\" \n";
// In a test run this comes after the options are accepted and before the configuration file is
// read or a connection is tried. Rows with a refused option therefore lack it, while rows with a
// bad configuration file start with it.
const std::string kBanner = std::string(60, '-') +
                            "\nVoralis Ping Utility.\n\n"
                            "Use this utility to test and verify that components are working and responsive. \n"
                            "Vary the workload to try out different Voralis workload conditions. \n"
                            "This client/service was developed using Voralis Solo Edition APIs.\n\n";

// Expected on both streams in the noOptions row, which pins the wording that the "<connect>" rows
// leave open.
const std::string kNoKeloHome =
    "KELO_HOME is not set: set it to the stack folder (the one whose conf/rud_resource.conf lists the stack).";
// With an unknown key, standard output names the key first and then prints this line, while
// standard error gets this line alone.
const std::string kUnreadableConfig = "error when read the configuration file: vorping.conf.";

// Only the rows that ask for the usage end with 0. A value starting with a dash is refused as an
// option, so negative numbers are passed as " -1": the leading blank gets them past that check and
// on to the range check. Upper limits are tried one past the last value allowed, as in 1000001
// against 1000000. Options are taken from left to right: after -h the bad "-m 0" is not reported,
// a number out of range lets the parse go on, and text that is not a number stops it.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, VorpingProgramTest,
    testing::Values(
        ProgramCase{"usage", {"-h"}, "", "<usage>", 0, ""},
        ProgramCase{"usageWord", {"--help"}, "", "<usage>", 0, ""},
        ProgramCase{"unknownWord", {"--bogus"}, "", "unrecognized option: --bogus\n<usage>", 1,
                    "unrecognized option: --bogus"},
        ProgramCase{"usageAfterOtherOptions", {"-m", "5", "-h", "-m", "0"}, "", "<usage>", 0, ""},
        // Without KELO_HOME or a stack nothing can run: never a success, and
        // the reason says what is missing and how to set it.
        ProgramCase{"noOptions", {}, "", kBanner + "exception caught ... " + kNoKeloHome + "\n", 1, kNoKeloHome},
        ProgramCase{"hostStatus", {"-p"}, "", "Checking the status of the compute nodes. It may take a while...\n<connect>", 1,
                    ""},
        ProgramCase{"asyncTaskOverhead", {"-t", "async", "-T", "t"}, "",
                    "The option to run asynchronous vorping client cannot be combined with taskoverhead test.\n", 1,
                    "The option to run asynchronous vorping client cannot be combined with taskoverhead test."},
        ProgramCase{"consumeCpuEfficiency", {"-z", "-T", "e"}, "",
                    "The option to consume CPU cycles cannot be combined with \"-T\".\n", 1,
                    "The option to consume CPU cycles cannot be combined with \"-T\"."},
        ProgramCase{"consumeCpuTaskOverhead", {"-T", "t", "-z"}, "",
                    "The option to consume CPU cycles cannot be combined with \"-T\".\n", 1,
                    "The option to consume CPU cycles cannot be combined with \"-T\"."},
        ProgramCase{"tooFewTasks", {"-m", "0"}, "", "Number of tasks must be at least 1.\n", 1,
                    "Number of tasks must be at least 1."},
        ProgramCase{"negativeTasks", {"-m", "-5"}, "", "error: -m must be followed by a value, not an option.\n<usage>", 1,
                    "error: -m must be followed by a value, not an option."},
        ProgramCase{"tooManyTasks", {"-m", "1000001"}, "", "Number of tasks cannot be greater than 1000000.\n", 1,
                    "Number of tasks cannot be greater than 1000000."},
        ProgramCase{"runTimeTooLong", {"-r", "86400001"}, "", "Runtime cannot be greater than 86400000 milliseconds.\n",
                    1, "Runtime cannot be greater than 86400000 milliseconds."},
        ProgramCase{"commonDataNegative", {"-c", " -1"}, "", "Size of common data can't be negative.\n", 1,
                    "Size of common data can't be negative."},
        ProgramCase{"inputTooLarge", {"-i", "300000001"}, "", "Size of input cannot be greater than 300000000.\n", 1,
                    "Size of input cannot be greater than 300000000."},
        ProgramCase{"outputNegative", {"-o", " -1"}, "", "Size of output cannot be negative.\n", 1,
                    "Size of output cannot be negative."},
        ProgramCase{"runTimeNegative", {"-r", " -1"}, "", "Runtime cannot be negative.\n", 1, "Runtime cannot be negative."},
        ProgramCase{"noCpus", {"-N", "0"}, "", "Number of CPUs cannot be 0.\n", 1, "Number of CPUs cannot be 0."},
        ProgramCase{"clientType", {"-t", "fast"}, "", "error client type.\n", 1, "error client type."},
        ProgramCase{"clientTypeCase", {"-t", "Sync"}, "", "error client type.\n", 1, "error client type."},
        ProgramCase{"testType", {"-T", "x"}, "", kTestRefusal, 1, "Wrong test type. Enter \"taskoverhead\" "},
        ProgramCase{"testTypeTooLong", {"-T", "taskoverheads"}, "", kTestRefusal, 1,
                    "Wrong test type. Enter \"taskoverhead\" "},
        ProgramCase{"overflow", {"-m", "99999999999"}, "", "Overflow: 99999999999 is out of range.\n", 1,
                    "Overflow: 99999999999 is out of range."},
        ProgramCase{"notANumber", {"-m", "x7"}, "", "x7 is not a valid number. \n", 1, "x7 is not a valid number. "},
        // The first refusal is the reason, the number that stops the parse
        // at once ends the run with its own.
        ProgramCase{"numberStopsAtOnce", {"-m", "0", "-n", "abc", "-h"}, "",
                    "Number of tasks must be at least 1.\nabc is not a valid number. \n", 1, "abc is not a valid number. "},
        ProgramCase{"twoRefusalsFirstIsTheReason", {"-m", "0", "-N", "0"}, "",
                    "Number of tasks must be at least 1.\nNumber of CPUs cannot be 0.\n", 1,
                    "Number of tasks must be at least 1."},
        ProgramCase{"unknownOption", {"-q"}, "", "unrecognized option: -q\n<usage>", 1, "unrecognized option: -q"},
        ProgramCase{"valueIsAnOption", {"-n", "-5"}, "",
                    "error: -n must be followed by a value, not an option.\n<usage>", 1,
                    "error: -n must be followed by a value, not an option."},
        ProgramCase{"valueMissing", {"-m"}, "", "option -m must be followed by a value.\n<usage>", 1,
                    "option -m must be followed by a value."},
        ProgramCase{"plainWord", {"alice"}, "", "invalid options.\n<usage>", 1, "invalid options."},
        ProgramCase{"slashPrefix", {"/u", "alice"}, "", "invalid options.\n<usage>", 1, "invalid options."},
        ProgramCase{"joinedValue", {"-t5"}, "", "unrecognized option: -t5\n<usage>", 1, "unrecognized option: -t5"},
        ProgramCase{"configMissing", {"-f", "missing.conf"}, "",
                    kBanner + " Error when open file :missing.conf.\nerror when read the configuration file: missing.conf.\n", 1,
                    "error when read the configuration file: missing.conf."},
        ProgramCase{"configUnknownKey", {"-f"}, "NUMBER_OF_TESTRUNS=2\nFOO=1\n",
                    kBanner + "unknown option: FOO.\nerror when read the configuration file: vorping.conf.\n", 1,
                    kUnreadableConfig},
        ProgramCase{"configNotANumber", {"-f"}, "NUMBER_OF_TESTRUNS=many\n", kBanner + "many is not a valid number. \n", 1,
                    "many is not a valid number. "},
        ProgramCase{"configRead", {"-f", "vorping.conf"}, "client_type=SYNC\nNUMBER_OF_TESTRUNS=2\n",
                    kBanner + "<connect>", 1, ""},
        ProgramCase{"configNotReadAfterRefusal", {"-m", "0", "-f"}, "FOO=1\n", "Number of tasks must be at least 1.\n",
                    1, "Number of tasks must be at least 1."}),
    [](const testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.label); });

// Must succeed with neither KELO_HOME nor a stack. Part of the text may vary, so the test matches
// a pattern and stands outside the table.
TEST(VorpingProgramTest, VersionIsTwoLines) {
    const cli_test::ToolResult run = runVorping({"-V"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const size_t firstEnd = run.out.find('\n');
    // Without a newline firstEnd + 1 would wrap to 0 and rest would be the whole output, so the
    // test stops here.
    ASSERT_NE(firstEnd, std::string::npos) << run.out;
    // The fourth number and the text after the comma may vary, but neither may be empty.
    EXPECT_TRUE(testing_util::regexMatch(run.out.substr(0, firstEnd), testing_util::Regex("^Voralis 4\\.0\\.0\\.[0-9]+, .+$")))
        << run.out;
    const std::string rest = run.out.substr(firstEnd + 1);
    // An empty rest would pass the next check by accident: find returns npos, and size() - 1 wraps
    // to the same value.
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.find('\n'), rest.size() - 1) << run.out;
}

}  // namespace
