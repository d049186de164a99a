// The filter language: what parses and how it groups, the exact messages of
// what does not, evaluation over named text values, the literal a condition
// names, and bounded random texts that must parse or fail cleanly.
#include "common/filter/FilterParser.h"
#include "common/filter/FilterTree.h"
#include "common/filter/IVorFilter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace yyflt;

// Spells the parser's token codes as the language writes them; the tree nodes carry the same codes
// as their operators. A code outside the list shows as "?", so a wrong operator turns up as a text
// difference in the failing case.
const char* operatorText(int op) {
    switch (op) {
        case OR: return "or";
        case AND: return "and";
        case NOT: return "not";
        case NE: return "<>";
        case MATCH: return "=";
        case GE: return ">=";
        case GT: return ">";
        case LE: return "<=";
        case LT: return "<";
        default: return "?";
    }
}

// The tree written with every node in parentheses.
std::string show(const CYypBase* node) {
    // A dynamic_cast of a null pointer gives null, so a missing child fails each test here and
    // ends as "null" instead of crashing the dump. A literal is quoted as stored, without doubling
    // its inner quotes again: the source text "say ""hi""" shows as "say "hi"".
    if (const auto* literal = dynamic_cast<const CYypTermString*>(node))
        return "\"" + *literal->literalText() + "\"";
    if (const auto* name = dynamic_cast<const CYypTermIdent*>(node)) return *name->identifierName();
    if (const auto* c = dynamic_cast<const CYypTermBinLeft*>(node))
        return "(" + show(c->left()) + " " + operatorText(c->op()) + " " + show(c->right()) + ")";
    if (const auto* b = dynamic_cast<const CYypExprBinLeft*>(node))
        return "(" + show(b->left()) + " " + operatorText(b->op()) + " " + show(b->right()) + ")";
    if (const auto* n = dynamic_cast<const CYypExprUnaLeft*>(node)) return "(not " + show(n->operand()) + ")";
    return "null";
}

// The tree of the text, or the parser's message.
std::string parsed(const std::string& text, int32_t flags = 0) {
    CYacc parser(flags);
    // The parser hands out a raw pointer, null when the text is refused; the unique_ptr frees the
    // tree once it has been written out.
    std::unique_ptr<CYypExprBase> root(parser.parseFilter(text.c_str()));
    if (!root) return parser.message();
    // A successful parse must leave no message behind. EXPECT does not stop the helper, so the
    // tree is still shown and compared.
    EXPECT_EQ("", parser.message());
    return show(root.get());
}

std::string repeated(const std::string& part, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += part;
    return text;
}

// The expected trees carry a parenthesis for each operator, which pins both precedence and
// grouping: "not" binds tighter than "and", "and" tighter than "or", and a chain groups from the
// left. So a or b and c must show as (a or (b and c)), while a or b or c must show as ((a or b) or
// c).
TEST(FilterParseTest, ConditionsGroupAsTheLanguageSays) {
    const struct {
        const char* text;
        const char* tree;
    } cases[] = {
        {"a = \"x\"", "(a = \"x\")"},
        {"where a = \"x\"", "(a = \"x\")"},
        {"WHERE A = \"x\"", "(A = \"x\")"},
        {"a = \"x\" and b = \"y\" or c = \"z\"", "(((a = \"x\") and (b = \"y\")) or (c = \"z\"))"},
        {"a = \"x\" or b = \"y\" and c = \"z\"", "((a = \"x\") or ((b = \"y\") and (c = \"z\")))"},
        {"a = \"x\" or b = \"y\" or c = \"z\"", "(((a = \"x\") or (b = \"y\")) or (c = \"z\"))"},
        {"not a = \"x\" and b = \"y\"", "((not (a = \"x\")) and (b = \"y\"))"},
        {"NOT (a = \"x\" Or b = \"y\")", "(not ((a = \"x\") or (b = \"y\")))"},
        {"not not a = \"x\"", "(not (not (a = \"x\")))"},
        {"a <= \"m\"", "(a <= \"m\")"},
        {"a<>\"m\" and a>=\"m\" and a>\"m\" and a<\"m\"",
         "((((a <> \"m\") and (a >= \"m\")) and (a > \"m\")) and (a < \"m\"))"},
        {"a = \"say \"\"hi\"\"\"", "(a = \"say \"hi\"\")"},
        {"x.y.z <> \"1\"", "(x.y.z <> \"1\")"},
        {"x . y = \"1\"", "(x.y = \"1\")"},
        {"_a1 = b_2", "(_a1 = b_2)"},
        {"\"x\" = a", "(\"x\" = a)"},
        {"a = \"\"", "(a = \"\")"},
        {"\ta\r\n=\n\"x\"  ", "(a = \"x\")"},
        // A literal cut by a newline is dropped; scanning goes on after the newline.
        {"a = \"x\n\"y\"", "(a = \"y\")"},
        {"a = \"\xe9\x01\"", "(a = \"\xe9\x01\")"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.tree, parsed(c.text)) << c.text;
}

// Fixes which token is blamed and how it is quoted. Keywords are echoed as typed ('OR' stays upper
// case), and they stay keywords where a name is expected, even after a dot. An unclosed literal
// gives no token, so the end of the text is reported instead. Long names and literals are cut: 70
// characters in the text leave 64 in the message.
TEST(FilterParseTest, TheFirstUnexpectedTokenEndsTheParseWithItsDescription) {
    const struct {
        // Strings rather than char pointers, because the rows with 70 repeated characters are
        // built at run time and have to outlive their initializer.
        std::string text;
        std::string message;
    } cases[] = {
        {"a = \"x\" = \"y\"", "syntax: unexpected '=' operator"},
        {"a = 5", "syntax: unexpected character '5'"},
        {"a =", "syntax: unexpected end of expression"},
        {"", "syntax: unexpected end of expression"},
        {"   \n", "syntax: unexpected end of expression"},
        {"(a = \"x\"", "syntax: unexpected end of expression"},
        {"(a = \"x\"))", "syntax: unexpected character ')'"},
        {"a = \"x", "syntax: unexpected end of expression"},
        {"x.and = \"1\"", "syntax: unexpected 'and' operator"},
        {"and = \"1\"", "syntax: unexpected 'and' operator"},
        {"a = \"x\" OR OR", "syntax: unexpected 'OR' operator"},
        {"a = \"x\" where", "syntax: unexpected 'where' operator"},
        {"where where a = \"x\"", "syntax: unexpected 'where' operator"},
        {"a == \"x\"", "syntax: unexpected '=' operator"},
        {"a = \"x\" <> \"y\"", "syntax: unexpected '<>' operator"},
        {"a = \"x\" bcd", "syntax: unexpected identifier 'bcd'"},
        {"a = \"x\" \"y\"", "syntax: unexpected string \"y\""},
        {"1a = \"x\"", "syntax: unexpected character '1'"},
        {"a = \"x\" and not", "syntax: unexpected end of expression"},
        {"a", "syntax: unexpected end of expression"},
        {"a.", "syntax: unexpected end of expression"},
        {"(a) = \"x\"", "syntax: unexpected character ')'"},
        {"a = (\"x\")", "syntax: unexpected character '('"},
        {"a = \"x\" " + std::string(70, 'y'), "syntax: unexpected identifier '" + std::string(64, 'y') + "'"},
        {"a = \"x\" \"" + std::string(70, 's') + "\"",
         "syntax: unexpected string \"" + std::string(64, 's') + "\""},
    };
    for (const auto& c : cases) {
        const std::string message = parsed(c.text);
        // Cut to the column width of the printf below, so the messages line up; the newline is
        // then replaced to keep each case on one line of output. The checks use the full text.
        std::string shown = c.text.substr(0, 40);
        for (char& ch : shown) ch = ch == '\n' ? ' ' : ch;
        std::printf("%-40s %s\n", shown.c_str(), message.c_str());
        EXPECT_EQ(c.message, message) << c.text;
    }
}

// The automaton's stack holds 160 states: here the start state, one per
// open parenthesis (or "not"), two for "a =" and one for the literal.
TEST(FilterParseTest, NestingBeyondTheStackIsRefusedWithTheSyntaxMessage) {
    // Traced with the numbers above: 1 start state, 156 parentheses, 2 for "a =" and 1 for the
    // literal make exactly 160. With 157 parentheses the literal would need state 161, so it is
    // the literal that the message names and not a parenthesis.
    const std::string comparison = "a = \"x\"";
    EXPECT_EQ("(a = \"x\")", parsed(repeated("(", 156) + comparison + repeated(")", 156)));
    EXPECT_EQ("syntax: unexpected string \"x\"", parsed(repeated("(", 157) + comparison + repeated(")", 157)));
    // Each "not" costs one state as well, so its limit is also 156. Comparing rfind at position 0
    // with 0 is a test for the beginning of the text, which spares spelling out the whole nested
    // tree.
    EXPECT_EQ(0u, parsed(repeated("not ", 156) + comparison).rfind("(not (not ", 0));
    EXPECT_EQ("syntax: unexpected string \"x\"", parsed(repeated("not ", 157) + comparison));
    // "where" takes a state of its own, so 156 parentheses are already one too many here. The
    // closing ones can be left out because the parse stops at the literal, before it would reach
    // them.
    EXPECT_EQ("syntax: unexpected string \"x\"", parsed("where " + repeated("(", 156) + comparison));
    // Far deeper texts are refused just the same, without recursion.
    EXPECT_EQ("syntax: unexpected character '('", parsed(repeated("(", 1000000)));
    // Nothing but prefixes: the stack is full before any comparison begins, so the message names
    // the repeated token itself.
    EXPECT_EQ("syntax: unexpected 'not' operator", parsed(repeated("not ", 300000)));
}

// Owns the filters a test creates. IVorFilter has a protected destructor, so a plain delete or a
// default unique_ptr does not compile; the raw pointers are collected and given back through
// release, also when a check in the test has failed.
class FilterTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (IVorFilter* filter : filters) filter->release();
    }
    IVorFilter* compiled(int32_t flags, const std::string& condition) {
        IVorFilter* filter = createFilter(flags);
        // Stored before compile, which may throw, so the filter is released in TearDown either
        // way.
        filters.push_back(filter);
        filter->compile(condition.c_str());
        return filter;
    }
    // Turns the expected exception into its text, and a missing one into "no error", so both can
    // be compared as strings. Only the filter's own error type is caught; another exception passes
    // through and fails the test.
    std::string errorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const CVorFilterErrorInfo& error) {
            return error.getMessage();
        }
        return "no error";
    }
    std::vector<IVorFilter*> filters;
};

// The ordering rows work on character codes, not on numbers or words: "10" sorts before "9"
// because '1' is below '9'. '_' (95) lies between 'Z' (90) and 'z' (122), so "_" > "Z" holds as
// written and fails once both sides are folded to lower case. In the "=" rows the right side is
// the pattern even when it comes from a name: b holding "x*" matches a holding "xyz".
TEST_F(FilterTest, ComparisonsAreTextualWithTheCaseRuleOfFlagsAndNumbers) {
    const struct {
        int32_t flags;
        const char* condition;
        // A list of pairs and not a map, so a case can set one name twice and the calls keep their
        // order; the last row needs this to show that "1" wins over "2".
        std::vector<std::pair<const char*, const char*>> strings;
        std::vector<std::pair<const char*, int32_t>> numbers;
        bool holds;
    } cases[] = {
        {1, "state = \"RUN*\"", {{"state", "running"}}, {}, true},
        {1, "state = \"RUN*\"", {{"state", "running"}}, {{"state", 0}}, false},
        {0, "state = \"RUN*\"", {{"state", "running"}}, {}, false},
        {0, "state = \"RUN*\"", {{"state", "running"}}, {{"state", 7}}, true},
        {1, "state = \"RUN*\"", {{"state", "running"}}, {{"state", -1}}, true},
        // The number of the right-hand name plays no part.
        {0, "\"RUNNING\" = state", {{"state", "running"}}, {{"state", 1}}, false},
        {0, "user <> \"Bob\"", {{"user", "bob"}}, {}, true},
        {1, "user <> \"Bob\"", {{"user", "bob"}}, {}, false},
        {0, "n > \"9\"", {{"n", "10"}}, {}, false},
        {0, "n < \"9\"", {{"n", "10"}}, {}, true},
        {0, "n >= \"10\" and n <= \"10\"", {{"n", "10"}}, {}, true},
        // Ignoring case folds to lower case: "_" then sorts before the letters.
        {1, "a > \"Z\"", {{"a", "_"}}, {}, false},
        {0, "a > \"Z\"", {{"a", "_"}}, {}, true},
        {0, "a < \"b\"", {{"a", "B"}}, {}, true},
        {1, "a < \"b\"", {{"a", "B"}}, {}, false},
        {0, "a = \"!\"", {{"a", ""}}, {}, true},
        {0, "a = \"*\"", {{"a", ""}}, {}, true},
        {0, "a = \"?\"", {{"a", ""}}, {}, false},
        {0, "a = \"!\"", {{"a", "x"}}, {}, false},
        {0, "a = b", {{"a", "xyz"}, {"b", "x*"}}, {}, true},
        {0, "a = \"x\" or b = \"y\"", {{"a", "x"}}, {}, true},
        {0, "a = \"y\" and b = \"y\"", {{"a", "x"}}, {}, false},
        {0, "not a = \"x\"", {{"a", "x"}}, {}, false},
        {0, "not (a = \"x\" and b = \"y\")", {{"a", "x"}, {"b", "z"}}, {}, true},
        {0, "x.y = \"1\"", {{"x.y", "1"}}, {}, true},
        // A name keeps the first value set for it.
        {0, "a = \"1\"", {{"a", "1"}, {"a", "2"}}, {}, true},
    };
    for (const auto& c : cases) {
        IVorFilter* filter = compiled(c.flags, c.condition);
        // Set after the helper has compiled the condition, because compile drops the values set
        // before it.
        for (const auto& s : c.strings) filter->setString(s.first, s.second);
        for (const auto& n : c.numbers) filter->setNumber(n.first, n.second);
        // The flags are printed too, since several cases share one condition and differ only in
        // flags or values.
        EXPECT_EQ(c.holds, filter->evaluate()) << c.flags << " " << c.condition;
    }
}

TEST_F(FilterTest, ValuesServeOneEvaluationAndANameWithoutValueIsAnError) {
    IVorFilter* filter = compiled(0, "b = \"y\" or a = \"x\"");
    filter->setString("a", "x");
    // The operands of "or" are evaluated from the left, so the missing b is reported although a =
    // "x" would have made the condition true.
    EXPECT_EQ("unknown identifier 'b'", errorOf([&] { filter->evaluate(); }));
    // A failed evaluation keeps the values.
    filter->setString("b", "n");
    // True only through a, which was set before the failed call and not again: b holds "n", not
    // "y". The evaluation that succeeds then drops both values, so the next one misses b again.
    EXPECT_TRUE(filter->evaluate());
    EXPECT_EQ("unknown identifier 'b'", errorOf([&] { filter->evaluate(); }));

    // The left side's unknown name is reported first.
    filter = compiled(0, "left = right");
    EXPECT_EQ("unknown identifier 'left'", errorOf([&] { filter->evaluate(); }));

    // Compiling drops the values set before.
    filter->setString("a", "x");
    filter->compile("a = \"x\"");
    EXPECT_EQ("unknown identifier 'a'", errorOf([&] { filter->evaluate(); }));

    // A failed compile keeps no condition.
    EXPECT_EQ("syntax: unexpected end of expression", errorOf([&] { filter->compile("a ="); }));
    EXPECT_EQ("expression unavailable", errorOf([&] { filter->evaluate(); }));
    EXPECT_EQ("expression unavailable", errorOf([&] { filter->findLiteral("a"); }));
    // Never compiled, and created without the fixture's helper, so the test has to release it
    // itself.
    IVorFilter* fresh = createFilter(0);
    EXPECT_EQ("expression unavailable", errorOf([&] { fresh->evaluate(); }));
    fresh->release();
}

// Builds nodes directly with operators that do not belong to their kind, such as "and" in a node
// with one operand, to reach the op-code errors. The messages write the code in upper-case
// hexadecimal padded to two digits: 0x3e appears as 3E and 7 as 07.
TEST_F(FilterTest, ADamagedTreeReportsItsOperatorCode) {
    // Gives a its value, so the inner comparisons can be evaluated and the error comes from the
    // damaged node, not from an unknown name.
    const StringValues strings{{"a", "x"}};
    const NumberValues numbers;
    // Makes new nodes at each call, so the binary case gets two separate operands and no node sits
    // in two places.
    auto comparison = [](int op) {
        return new CYypTermBinLeft(0, op, new CYypTermIdent(0, "a"), new CYypTermString(0, "x"));
    };
    const struct {
        std::unique_ptr<CYypExprBase> tree;
        const char* message;
    } cases[] = {
        {std::unique_ptr<CYypExprBase>(new CYypExprUnaLeft(0, AND, comparison(MATCH))),
         "invalid unary expression op code 105"},
        {std::unique_ptr<CYypExprBase>(new CYypExprBinLeft(0, 0x3e, comparison(MATCH), comparison(MATCH))),
         "invalid binary expression op code 3E"},
        {std::unique_ptr<CYypExprBase>(comparison(7)), "invalid binary term op code 07"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.message, errorOf([&] { c.tree->evaluate(strings, numbers); }));
    }
}

// Flag 3 sets both case bits and finds "SessionId" under sessionid; flag 1 relaxes only the text
// comparisons and finds nothing. The literal may stand on either side of "=". A hit under "or"
// counts as well, so a record can satisfy the condition without carrying the literal found: state
// = "r" or sessionId = "7" still answers "7".
TEST_F(FilterTest, FindLiteralAnswersOnlyForAnExactMatchOfTheName) {
    const struct {
        int32_t flags;
        const char* condition;
        const char* name;
        const char* literal;  // null: none
    } cases[] = {
        {3, "where sessionid = \"12\" and state = \"run\"", "SessionId", "12"},
        {1, "where sessionid = \"12\" and state = \"run\"", "SessionId", nullptr},
        {1, "where sessionid = \"12\" and state = \"run\"", "state", "run"},
        {0, "\"5\" = sessionId", "sessionId", "5"},
        {0, "state = \"r\" or sessionId = \"7\"", "sessionId", "7"},
        {0, "sessionId = \"1\" and sessionId = \"2\"", "sessionId", "1"},
        {0, "x = y", "x", nullptr},
        {0, "\"1\" = \"1\"", "x", nullptr},
        // Any other operator, a wildcard or a negation selects other texts than the literal.
        {0, "x <> \"1\"", "x", nullptr},
        {0, "x >= \"1\"", "x", nullptr},
        {0, "x = \"1*\"", "x", nullptr},
        {0, "x = \"?\"", "x", nullptr},
        {0, "x = \"!\"", "x", nullptr},
        {0, "not x = \"1\"", "x", nullptr},
        {0, "not x = \"1\" or x = \"2\"", "x", "2"},
        {0, "x <> \"1\" and x = \"3\"", "x", "3"},
    };
    for (const auto& c : cases) {
        IVorFilter* filter = compiled(c.flags, c.condition);
        // Points into the filter's tree; the filter is neither recompiled nor released before the
        // checks below have read it.
        const char* found = filter->findLiteral(c.name);
        // A null answer needs its own check: it means that no literal was found, which differs
        // from finding an empty one.
        if (c.literal == nullptr)
            EXPECT_EQ(nullptr, found) << c.condition;
        else
            EXPECT_STREQ(c.literal, found) << c.condition;
    }
}

// A star may have to give up its first fit. For "*bc" on "abcbc" the "bc" at position 1 leaves
// text over, so the match must move on to the one at position 3; "abcbd" has no such second place
// and fails. "!" stands for the empty text, also with stars after it, yet it still matches a
// literal "!".
TEST(WildcardMatchTest, TheWholeTextMatchesThePattern) {
    const struct {
        const char* text;
        const char* pattern;
        bool ignoreCase;
        bool matches;
    } cases[] = {
        {"", "", false, true},       {"", "*", false, true},        {"", "!", false, true},
        {"", "!**", false, true},    {"", "?", false, false},       {"", "!a", false, false},
        {"", "a", false, false},     {"!", "!", false, true},       {"x", "!", false, false},
        {"abc", "abc", false, true}, {"abc", "ab", false, false},   {"ab", "abc", false, false},
        {"abc", "a*", false, true},  {"abc", "*c", false, true},    {"abc", "a?c", false, true},
        {"abc", "*b*", false, true}, {"abcbc", "*bc", false, true}, {"abcbd", "*bc", false, false},
        {"abc", "**", false, true},  {"abc", "ABC", false, false},  {"abc", "A?C", true, true},
        {"mississippi", "m*iss*ppi", false, true},                  {"mississippi", "m*iss*ppa", false, false},
        {"aXbXc", "a*b*c", false, true},                            {"abc", "a*b*c*d", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.matches, wildcardMatch(c.text, c.pattern, c.ignoreCase)) << c.text << " " << c.pattern;
}

// A chain far longer than any stack frame count is parsed, evaluated,
// searched and freed without recursion.
TEST_F(FilterTest, AVeryLongChainOfConditionsIsEvaluatedWithoutRecursion) {
    const size_t terms = 200000;
    // Odd terms are joined with "or" and even ones with "and not", so the pairs become operands of
    // one left-leaning chain of 100001 "or" nodes. With a set to "none" each pair is false, and so
    // is the first comparison.
    std::string condition = "a = \"0\"";
    for (size_t i = 1; i < terms; ++i) condition += (i % 2 ? " or a = \"" : " and not a = \"") + std::to_string(i) + "\"";
    condition += " or b = \"last\"";
    IVorFilter* filter = compiled(0, condition);
    filter->setString("a", "none");
    filter->setString("b", "last");
    // Only the last comparison can make this true, so the evaluation has to get through the whole
    // chain without an early end.
    EXPECT_TRUE(filter->evaluate());
    // Every comparison before the last names a, so the search for b also has to cross the entire
    // tree.
    EXPECT_STREQ("last", filter->findLiteral("b"));
}

// A condition of the language, up to the given depth.
std::string randomCondition(std::mt19937& random, int depth) {
    // Names and literals are drawn from one list for both sides, so comparisons of two literals or
    // two names occur too, as do patterns on the left.
    static const char* terms[] = {"a", "b", "x.y", "\"x\"", "\"r*\"", "\"\"", "\"!\"", "\"say \"\"hi\"\"\""};
    static const char* relops[] = {" = ", " <> ", " >= ", " > ", " <= ", " < "};
    // At depth 0 the choice is fixed to a plain comparison, which ends the recursion. Each level
    // makes at most two calls, so depth 5 yields at most 32 comparisons. The parts are joined
    // without parentheses, so the parsed tree need not follow the calls: "not " in front of an
    // "or" pair negates only its first comparison.
    switch (depth > 0 ? random() % 5 : 0) {
        case 1:
            return "(" + randomCondition(random, depth - 1) + ")";
        case 2:
            return "not " + randomCondition(random, depth - 1);
        case 3:
            return randomCondition(random, depth - 1) + " and " + randomCondition(random, depth - 1);
        case 4:
            return randomCondition(random, depth - 1) + " or " + randomCondition(random, depth - 1);
        default:
            return std::string(terms[random() % 8]) + relops[random() % 6] + terms[random() % 8];
    }
}

// Random texts: conditions of the language with a few random changes, and
// runs of the language's fragments and random bytes. Each compiles or fails
// with the syntax message, and each compiled condition evaluates or reports
// a name without value. Bounded in count and time.
TEST(FilterFuzzTest, RandomTextsParseOrFailCleanly) {
    static const char* fragments[] = {"a", "b", "x.y", " = ", "<>", ">=", ">", "<=", "<", "\"x\"", "\"r*\"", "\"\"\"\"",
                                   "(", ")", " not ", " and ", " or ", "where ", ".", "\"", "\n", "\r\n", "5", " "};
    // A fixed seed repeats the same sequence of numbers in each run, which helps to reproduce a
    // failure.
    std::mt19937 random(4711);
    // The steady clock ignores changes of the system time. On a slow machine the loop stops here
    // with fewer texts, and the minimum counts at the end still apply.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    size_t compiled = 0, refused = 0;
    for (int i = 0; i < 40000 && std::chrono::steady_clock::now() < deadline; ++i) {
        std::string text;
        if (i % 2) {
            text = randomCondition(random, 5);
            // Zero to two bytes are overwritten in place, so many texts stay valid and the others
            // are damaged only slightly. The new byte runs from 1 to 255: a zero would end the C
            // string given to compile and hide the rest.
            for (int changes = static_cast<int>(random() % 3); changes > 0 && !text.empty(); --changes)
                text[random() % text.size()] = static_cast<char>(1 + random() % 255);
        } else {
            for (int n = static_cast<int>(random() % 40); n > 0; --n) {
                // Up to 39 pieces, about one in ten of them a random byte and the others
                // fragments, which often form nearly valid sequences.
                if (random() % 10 == 0)
                    text.push_back(static_cast<char>(1 + random() % 255));
                else
                    text += fragments[random() % (sizeof fragments / sizeof *fragments)];
            }
        }
        // The values 0 to 3 cover the four combinations of the two flag bits.
        IVorFilter* filter = createFilter(static_cast<int32_t>(random() % 4));
        try {
            filter->compile(text.c_str());
            ++compiled;
            filter->setString("a", random() % 2 ? "x" : "");
            filter->setString("x.y", "r1");
            // b lacks a value in about half the runs, so the unknown-name path is taken as well as
            // the normal one.
            if (random() % 2) filter->setString("b", "B");
            // Gives -1, 0 or 1, one value for each of the three case rules.
            if (random() % 2) filter->setNumber("a", static_cast<int32_t>(random() % 3) - 1);
            // The answer depends on the random text and is not checked; the call only has to
            // return without throwing.
            filter->findLiteral("a");
            // A try of its own keeps evaluation errors apart. In the outer handler a missing name
            // would count as a refused text and fail the check for the syntax message.
            try {
                filter->evaluate();
            } catch (const CVorFilterErrorInfo& error) {
                EXPECT_EQ(0u, error.getMessage().rfind("unknown identifier '", 0)) << text;
            }
        } catch (const CVorFilterErrorInfo& error) {
            ++refused;
            EXPECT_EQ(0u, error.getMessage().rfind("syntax: unexpected ", 0)) << text;
        }
        filter->release();
    }
    std::printf("compiled %zu, refused %zu\n", compiled, refused);
    // Without these minimums the test would also pass if nearly all texts were refused, or nearly
    // all compiled, and one side went almost untested.
    EXPECT_GT(compiled, 1000u);
    EXPECT_GT(refused, 1000u);
}

}  // namespace
