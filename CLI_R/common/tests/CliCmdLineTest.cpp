// The option parser and its sanity check: the parse rules, the usage errors
// with their arguments, and the parse dump that never shows the password.
#include "CLI_R/common/CliCmdLine.h"

#include "testing/ErrorExpectations.h"
#include "testing/LogCollector.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

CliUsageSpec spec(const std::string& flags, const std::string& values) {
    CliUsageSpec usage;
    usage.flagLetters = flags;
    usage.valueLetters = values;
    usage.usageText = "Usage: t\n";
    usage.usageId = 42;
    return usage;
}

struct Parsed {
    CliCmdLine cmdLine;
    RaisedError error;
};

void parseAndCheck(Parsed& parsed, const std::vector<std::string>& args, const CliUsageSpec& usage) {
    std::vector<std::string> all = {"tool"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(&arg[0]);
    parsed.error = raisedBy([&] {
        parsed.cmdLine.parse(static_cast<int>(argv.size()), argv.data(), usage);
        parsed.cmdLine.sanityCheck(usage);
    });
}

std::string valueOf(const CliCmdLine& cmdLine, char letter) {
    std::string value = "<none>";
    if (!cmdLine.getOptionValue(letter, value)) return "<absent>";
    return value;
}

TEST(CliCmdLineTest, ParseRulesAndUsageErrors) {
    const uint32_t OK = 0;
    struct Case {
        std::vector<std::string> args;
        CliUsageSpec usage;
        uint32_t code;
        std::vector<std::string> errorArgs;  // without the usage id and text
        std::map<char, std::string> values;  // "<none>": given without a value
        std::vector<std::string> operands;
    };
    const CliUsageSpec ab = spec("", "ab");
    const std::vector<Case> cases = {
        {{"-a", "one", "-b", "two", "app1"}, ab, OK, {}, {{'a', "one"}, {'b', "two"}}, {"app1"}},
        {{"app1", "-b", "two", "-a", "one"}, ab, OK, {}, {{'a', "one"}, {'b', "two"}}, {"app1"}},
        {{"-ab", "one", "two"}, ab, OK, {}, {{'a', "one"}, {'b', "two"}}, {}},
        // At the end of the line the last argument is taken again.
        {{"-ab", "one"}, ab, OK, {}, {{'a', "one"}, {'b', "one"}}, {}},
        {{"-fs"}, spec("fs", ""), OK, {}, {{'f', "<none>"}, {'s', "<none>"}}, {}},
        {{"-ff"}, spec("f", ""), 0x8700c3af, {"f"}, {}, {}},
        {{"-f", "-f"}, spec("f", ""), 0x8700c3af, {"f"}, {}, {}},
        {{"-u"}, spec("", "u"), 0x8700c384, {"u"}, {}, {}},
        {{"-n", "-7"}, spec("", "n"), OK, {}, {{'n', "-7"}}, {}},
        {{"-7"}, spec("", ""), OK, {}, {}, {"-7"}},
        {{"--", "-x"}, spec("", ""), OK, {}, {{'x', "<absent>"}}, {"-x"}},
        {{"--", "-x", "-y"}, spec("y", ""), OK, {}, {{'x', "<absent>"}, {'y', "<none>"}}, {"-x"}},
        {{"--"}, spec("", ""), OK, {}, {}, {}},
        {{"-"}, spec("hV", ""), 0x8700c383, {"-"}, {}, {}},
        {{"-h", "-V"}, spec("hV", ""), 0x8700c3b0, {}, {}, {}},
        {{"-V", "x"}, spec("hV", ""), 0x8700c385, {"V"}, {}, {}},
        // Upper case sorts before lower case: Z is reported first.
        {{"-a", "-Z"}, spec("", ""), 0x8700c383, {"Z"}, {}, {}},
        // A flag letter before an operand takes it as a value.
        {{"-f", "file"}, spec("f", ""), 0x8700c385, {"f"}, {}, {}},
        // -5a is an option group, eleven digits too large for a number.
        {{"-5a"}, spec("5a", ""), OK, {}, {{'5', "<none>"}, {'a', "<none>"}}, {}},
        {{"-99999999999"}, spec("9", ""), 0x8700c3af, {"9"}, {}, {}},
        {{"-x", ""}, spec("", "x"), 0x8700c384, {"x"}, {}, {}},
        // A long word other than --help is unknown as a whole, wherever it stands.
        {{"--bogus"}, spec("hV", ""), 0x8700c383, {"-bogus"}, {}, {}},
        {{"-h", "--version"}, spec("hV", ""), 0x8700c383, {"-version"}, {}, {}},
        {{"--help", "-h"}, spec("hV", ""), 0x8700c3af, {"h"}, {}, {}},
        {{"-h", "--help"}, spec("hV", ""), 0x8700c3af, {"h"}, {}, {}},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& arg : c.args) line += "[" + arg + "]";
        SCOPED_TRACE(line);
        Parsed parsed;
        parseAndCheck(parsed, c.args, c.usage);
        EXPECT_EQ(code(c.code), parsed.error.code);
        if (c.code != OK) {
            std::vector<std::string> expected = c.errorArgs;
            expected.push_back("42");
            expected.push_back("Usage: t\n");
            EXPECT_EQ(expected, parsed.error.arguments);
            continue;
        }
        for (const auto& value : c.values) EXPECT_EQ(value.second, valueOf(parsed.cmdLine, value.first)) << value.first;
        EXPECT_EQ(c.operands, parsed.cmdLine.getOperands());
    }
}

TEST(CliCmdLineTest, FlagsAndValuesAreToldApart) {
    Parsed parsed;
    parseAndCheck(parsed, {"-f", "-u", "admin"}, spec("f", "u"));
    ASSERT_EQ(0, parsed.error.code);
    EXPECT_TRUE(parsed.cmdLine.hasFlag('f'));
    EXPECT_FALSE(parsed.cmdLine.hasFlag('u'));
    EXPECT_FALSE(parsed.cmdLine.hasFlag('q'));
}

TEST(CliCmdLineTest, TheHelpWordIsTheHelpFlag) {
    Parsed parsed;
    std::vector<std::string> all = {"tool", "--help", "-u", "admin"};
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(&arg[0]);
    parsed.error = raisedBy([&] { parsed.cmdLine.parse(static_cast<int>(argv.size()), argv.data(), spec("hV", "u")); });
    ASSERT_EQ(0, parsed.error.code);
    EXPECT_TRUE(parsed.cmdLine.hasFlag('h'));
    EXPECT_EQ("admin", valueOf(parsed.cmdLine, 'u'));
    EXPECT_TRUE(parsed.cmdLine.getOperands().empty());
}

TEST(CliCmdLineTest, DumpMasksThePasswordValue) {
    testing_util::LogCollector log("CLI.Common.CliCmdLine");
    Parsed parsed;
    parseAndCheck(parsed, {"-u", "admin", "-x", "Secr3t-value", "app"}, spec("", "ux"));
    ASSERT_EQ(0, parsed.error.code);
    parsed.cmdLine.dumpParseResult();
    std::string all;
    for (const auto& line : log.lines()) all += line.message + "\n";
    EXPECT_EQ(std::string::npos, all.find("Secr3t-value")) << all;
    EXPECT_NE(std::string::npos, all.find("for option x:\n****\n")) << all;
    EXPECT_NE(std::string::npos, all.find("for option u:\nadmin\n")) << all;
    EXPECT_NE(std::string::npos, all.find("not belong to any option:\napp\n")) << all;
}

}  // namespace
