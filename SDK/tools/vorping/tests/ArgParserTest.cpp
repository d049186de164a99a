// The option parser on its own, through a subclass that records what it is
// given, and the number conversion.
#include "SDK/tools/vorping/ArgParser.h"

#include <gtest/gtest.h>

#include <set>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Calls = std::vector<std::pair<std::string, std::string>>;

// Value options v and d, flags f, r (refused) and d (shadowed by the value
// option), optional-value option o; k with an unknown kind.
class RecordingParser : public ArgParser {
public:
    RecordingParser() { registerOptions(); }
    explicit RecordingParser(const char* prefixes) : ArgParser(prefixes) { registerOptions(); }

    bool applyOption(const std::string& name, const std::string& value) override {
        calls.emplace_back(name, value);
        return name != "r";
    }
    void printUsage() override { std::fputs("<usage>\n", stdout); }

    Calls calls;

private:
    void registerOptions() {
        addOption(ValueOption, "v");
        addOption(FlagOption, std::string("f"));
        addOption(FlagOption, "r");
        addOption(OptionalValueOption, "o");
        addOption(FlagOption, "d");
        addOption(ValueOption, "d");
        addOption(3, "k");
        addOption(-1, "k");
    }
};

struct ParseCase {
    const char* label;
    std::vector<const char*> words;
    bool result;
    Calls calls;
    std::string output;
};

// Cases are named by their label in test output.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.label;
}

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, AppliesOptionsAndReportsSyntaxErrors) {
    const ParseCase& c = GetParam();
    RecordingParser parser("-");
    testing::internal::CaptureStdout();
    const bool result = parser.parse(static_cast<int>(c.words.size()), c.words.data());
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(parser.calls, c.calls);
    EXPECT_EQ(output, c.output);
}

const std::string kUsage = "<usage>\n";

INSTANTIATE_TEST_SUITE_P(
    Words, ParseTest,
    testing::Values(
        ParseCase{"none", {}, true, {}, ""},
        ParseCase{"valueFlagOptional", {"-v", "1", "-f", "-o", "x"}, true, {{"v", "1"}, {"f", ""}, {"o", "x"}}, ""},
        ParseCase{"refusalGoesOn", {"-r", "-v", "1"}, false, {{"r", ""}, {"v", "1"}}, ""},
        ParseCase{"valueLast", {"-f", "-v"}, false, {{"f", ""}}, "option -v must be followed by a value.\n" + kUsage},
        ParseCase{"valueThenOption",
                  {"-v", "-5"},
                  false,
                  {},
                  "error: -v must be followed by a value, not an option.\n" + kUsage},
        ParseCase{"emptyValue", {"-v", ""}, true, {{"v", ""}}, ""},
        ParseCase{"emptyWord", {""}, false, {}, "invalid options.\n" + kUsage},
        ParseCase{"secondValue", {"-v", "1", "2", "-f"}, false, {{"v", "1"}}, "invalid options.\n" + kUsage},
        ParseCase{"valueAfterFlag", {"-f", "x"}, false, {{"f", ""}}, "invalid options.\n" + kUsage},
        ParseCase{"optionalLast", {"-o"}, true, {{"o", ""}}, ""},
        ParseCase{"optionalThenOption", {"-o", "-f"}, true, {{"o", ""}, {"f", ""}}, ""},
        ParseCase{"loneDash", {"-"}, false, {}, "unrecognized option: -\n" + kUsage},
        ParseCase{"joinedValue", {"-v5"}, false, {}, "unrecognized option: -v5\n" + kUsage},
        ParseCase{"caseSensitive", {"-V", "1"}, false, {}, "unrecognized option: -V\n" + kUsage},
        ParseCase{"unknownKindIgnored", {"-k"}, false, {}, "unrecognized option: -k\n" + kUsage},
        ParseCase{"valueListFirst", {"-d", "x"}, true, {{"d", "x"}}, ""},
        ParseCase{"slashNotPrefix", {"/v", "alice"}, false, {}, "invalid options.\n" + kUsage}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.label); });

TEST(ArgParserTest, DefaultPrefixesAreDashAndSlash) {
    RecordingParser parser;
    const char* words[] = {"/v", "alice", "-o", "/f"};
    EXPECT_TRUE(parser.parse(4, words));
    EXPECT_EQ(parser.calls, (Calls{{"v", "alice"}, {"o", ""}, {"f", ""}}));
    EXPECT_TRUE(parser.isOptionPrefix('-'));
    EXPECT_TRUE(parser.isOptionPrefix('/'));
    EXPECT_FALSE(parser.isOptionPrefix('+'));
    EXPECT_FALSE(parser.isOptionPrefix('\0'));

    RecordingParser plus("+");
    EXPECT_TRUE(plus.isOptionPrefix('+'));
    EXPECT_FALSE(plus.isOptionPrefix('-'));
}

TEST(ArgParserTest, ParseKeepsNoStateBetweenCalls) {
    RecordingParser parser("-");
    const char* bad[] = {"-q"};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(parser.parse(1, bad));
    testing::internal::GetCapturedStdout();
    const char* good[] = {"-v", "2"};
    EXPECT_TRUE(parser.parse(2, good));
    EXPECT_TRUE(parser.parse(-1, good));
}

TEST(ParseNumberTest, ReadsWhatStrtolReadsWithinThirtyTwoBits) {
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {" 42", 42}, {"7x", 7}, {"12abc", 12}, {"+5", 5}, {" -1", -1},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"0", 0},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(ArgParser::parseNumber(text), value) << text;
    }
}

TEST(ParseNumberDeathTest, EndsTheProcessWithStatusOne) {
    // strtol reads these as longs; 64 bits hold them, the settings do not.
    for (const char* text : {"x7", "", " ", "-", "99999999999", "2147483648", "-2147483649",
                             "99999999999999999999999"}) {
        EXPECT_EXIT(ArgParser::parseNumber(text), testing::ExitedWithCode(1), "") << text;
    }
}

}  // namespace
