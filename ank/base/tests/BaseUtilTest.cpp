/*
 * Feeds tables of inputs to the string, number, encoding, unit and bit-set helpers and compares
 * the results, boundary values included. The option parser and the host-name lookup keep state in
 * globals, so the tests set that state first or put it back afterwards. Where a call ends the
 * process, changes its user id or fixes a setting once, the test runs it in a child, and the test
 * process stays as it was. The error numbers are cleared before the calls whose codes are checked.
 */
#include "ank/base/tests/InChild.h"
#include "ank/base/util/baseutil.h"
#include "ank/base/proc/display.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/support/qrt_log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using ankbase_test::runInChild;

namespace {

// The outcome of one whole parse, so that a case can compare results, end position and message
// together.
struct Parsed {
    std::vector<std::string> results;  // each result, "-" for none, with "=arg" when it has one
    // optind_ when the parse stopped, counted with the program name at 0.
    int index;
    std::string error;
};

// Takes args by value, so inserting the program name does not touch the caller's table.
Parsed parseAll(std::vector<const char*> args, const char* options) {
    Parsed parsed;
    // The parser keeps its place in this global. Without the reset a second case would start where
    // the one before it stopped.
    optind_ = 1;
    char error[256] = "";
    args.insert(args.begin(), "prog");
    char* r;
    while ((r = getOpt_(static_cast<int>(args.size()), const_cast<char**>(args.data()), options, error))) {
        std::string item = r;
        // optarg_ tells the two kinds of option apart: "-debug 3" is recorded as "debug=3", a
        // plain "-d" as "d".
        if (optarg_) item += "=" + std::string(optarg_);
        parsed.results.push_back(item);
        // An error ends the parse. The test is on the joined text, so it relies on optarg_ being
        // null when ":" is returned.
        if (item == ":") break;
    }
    parsed.index = optind_;
    parsed.error = error;
    return parsed;
}

// In the options text a name followed by ":" takes an argument and one followed by "|" takes none.
// In the first case the words stand at prog 0, -debug 1, 3 2, -d 3 and file 4, so the parse ends
// at 4. In the second, d is listed before debug and is the name the message gives. "--" is
// consumed, hence index 2, while a plain word is not, hence index 1.
TEST(BaseUtil, GetOptTakesLongNamesAndReportsItsErrors) {
    const struct {
        std::vector<const char*> args;
        const char* options;
        std::vector<std::string> results;
        int index;
        const char* error;
    } cases[] = {
        {{"-debug", "3", "-d", "file"}, "debug:d|", {"debug=3", "d"}, 4, ""},  // stops on file
        {{"-debug"}, "d|debug|", {":"}, 1, "prog: option cannot have an argument -- d\n"},
        {{"-x"}, "d|", {":"}, 1, "prog: illegal option -- x\n"},
        {{"-p"}, "p:", {":"}, 2, "prog: option requires an argument -- p\n"},
        {{"-pvalue"}, "p:", {"p=value"}, 2, ""},
        {{"--", "-d"}, "d|", {}, 2, ""},
        {{"plain"}, "d|", {}, 1, ""},
        {{"-d"}, "d", {":"}, 1, ""},  // a name without "|" or ":"
    };
    for (const auto& c : cases) {
        Parsed parsed = parseAll(c.args, c.options);
        EXPECT_EQ(parsed.results, c.results) << c.options;
        EXPECT_EQ(parsed.index, c.index) << c.options;
        EXPECT_EQ(parsed.error, c.error) << c.options;
    }
}

// The result is the token count, or negative on failure: -2 for an unmatched quote and also for
// blank text, -1 for null arguments. A tab does not separate tokens, and an opening quote starts a
// new one even without a space before it, so x'y z' gives two.
TEST(BaseUtil, TokensGroupQuotedTextAndFailOnAnUnmatchedQuote) {
    const struct {
        const char* text;
        int result;
        std::vector<std::string> tokens;
    } cases[] = {
        {"a 'b c' d", 3, {"a", "b c", "d"}},
        {"  one\ttwo ", 1, {"one\ttwo"}},
        {"x'y z'", 2, {"x", "y z"}},
        {"a 'b", -2, {}},
        {"   ", -2, {}},
    };
    for (const auto& c : cases) {
        char** tokens = nullptr;
        int count = 0;
        // The 2 asks for two slots beyond the tokens. For three tokens, entries 3 and 4 are then
        // the null ones checked below.
        int rc = parseString2Tokens(c.text, 2, &tokens, &count);
        EXPECT_EQ(rc, c.result) << c.text;
        // The expected failures stop here, before the array is read or freed.
        if (rc < 0) continue;
        std::vector<std::string> got(tokens, tokens + count);
        EXPECT_EQ(got, c.tokens) << c.text;
        EXPECT_EQ(tokens[count], nullptr);
        EXPECT_EQ(tokens[count + 1], nullptr) << "the extra slots";
        // The caller owns the tokens and the array separately. The tokens go first, because the
        // array holds the pointers to them.
        for (int i = 0; i < count; ++i) std::free(tokens[i]);
        std::free(tokens);
    }
    EXPECT_EQ(parseString2Tokens(nullptr, 0, nullptr, nullptr), -1);
}

TEST(BaseUtil, ShellWordsAndPairs) {
    char destination[64];
    EXPECT_EQ(replaceFirstWord_("  old -a 'x y' > out", "\"/new path\" ignored", destination, sizeof(destination)), 0);
    EXPECT_STREQ(destination, "  \"/new path -a 'x y' > out");
    // A semicolon ends the first word just as a space does, and the text from there on is kept.
    EXPECT_EQ(replaceFirstWord_("cmd;next", "other", destination, sizeof(destination)), 0);
    EXPECT_STREQ(destination, "other;next");
    // Ten characters and the terminating zero need 11 bytes, so a size of 10 is refused.
    EXPECT_EQ(replaceFirstWord_("a", "0123456789", destination, 10), -1);

    // A number that is left out is reported as INT_MAX, so "=,20" gives INT_MAX and 20, and an
    // empty text is a success with both missing. A comma with nothing after it is an error.
    const struct {
        const char* text;
        int result;
        int first;
        int second;
    } pairs[] = {
        {":10,20", 0, 10, 20}, {"=,20", 0, INT_MAX, 20}, {":x,1", -1, INT_MAX, INT_MAX},
        {":5/", 0, 5, INT_MAX}, {":,", -1, INT_MAX, INT_MAX}, {"", 0, INT_MAX, INT_MAX},
    };
    for (const auto& p : pairs) {
        std::string text = p.text;
        // The function takes the address of a writable cursor, so the constant text is copied
        // first. For the empty text the cursor points at the terminating zero.
        char* cursor = &text[0];
        int first = 0, second = 0;
        EXPECT_EQ(parsePair_(&cursor, &first, &second), p.result) << p.text;
        // After a failure the two outputs are not compared, so the table's values for those rows
        // carry no promise.
        if (p.result == 0) {
            EXPECT_EQ(first, p.first) << p.text;
            EXPECT_EQ(second, p.second) << p.text;
        }
    }
}

// The integer range is not symmetric: 2147483647 is accepted, but at the lower end -2147483647 is
// already refused and -2147483646 is taken.
TEST(BaseUtil, NumberChecks) {
    const struct {
        const char* text;
        int integer;
    } integers[] = {{"12a", 0}, {"-2147483648", 0}, {"", 0}, {"-2147483646", 1}, {"-2147483647", 0},
                    {"2147483647", 1}, {"2147483648", 0}, {"0", 1}};
    for (const auto& i : integers) EXPECT_EQ(isInteger_(i.text), i.integer) << "'" << i.text << "'";
    // The largest float is about 3.4028e38, so 3.4e38 fits and 3.5e38 does not.
    EXPECT_EQ(isFloat_("3.4e38"), 1);
    EXPECT_EQ(isFloat_("3.5e38"), 0);
    EXPECT_EQ(isFloat_("1.5x"), 0);
    EXPECT_EQ(isInt64_("9223372036854775807"), 1);
    EXPECT_EQ(isInt64_("9223372036854775808"), 0);
    // Overflow gives 0, the same as a real zero would, so a caller that must tell them apart needs
    // isInt64_ first.
    EXPECT_EQ(toInt64_("9223372036854775808"), 0);
    EXPECT_EQ(boundedInt_("5", 10, 0), 5);
    // The upper bound itself is outside the range, and INT_MAX is the answer for a value out of
    // range.
    EXPECT_EQ(boundedInt_("10", 10, 0), INT_MAX);
    int16_t low = 1, high = 2;
    // A range that does not start with a number leaves low at the value the caller preset.
    parseRange16_("x-3", &low, &high);
    EXPECT_EQ(low, 1);
    parseRange16_("100-200", &low, &high);
    EXPECT_EQ(low, 100);
    EXPECT_EQ(high, 200);
}

// The encoder's result counts the terminating zero: 3 bytes become 4 characters and a result of 5,
// and empty input gives 1. The decoder's result is the plain number of bytes.
TEST(BaseUtil, Base64) {
    char out[16];
    EXPECT_EQ(base64Encode_(reinterpret_cast<const unsigned char*>("abc"), 3, out, sizeof(out)), 5);
    EXPECT_STREQ(out, "YWJj");
    EXPECT_EQ(base64Encode_(reinterpret_cast<const unsigned char*>("a"), 1, out, sizeof(out)), 5);
    EXPECT_STREQ(out, "YQ==");
    EXPECT_EQ(base64Encode_(nullptr, 0, out, sizeof(out)), 1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(base64Encode_(reinterpret_cast<const unsigned char*>("abc"), 3, out, 5), -1) << "6 bytes of room needed";

    // Padding must be complete and its unused bits zero. In "YQ==" the Q stands for 010000, whose
    // last four bits are unused and zero, so one byte results. In "YW==" the W is 010110, with
    // 0110 left over, and the text is refused. White space is skipped, even between the padding
    // signs, but other characters after them are an error.
    const struct {
        const char* text;
        int result;
        const char* bytes;
    } decodes[] = {{"YWJj", 3, "abc"},   {"YW==", -1, nullptr}, {"YQ", -1, nullptr},  {"YQ==", 1, "a"},
                   {"YW Jj\n", 3, "abc"}, {"YWI=", 2, "ab"},   {"YQ= =", 1, "a"},    {"YQ==x", -1, nullptr},
                   {"Y===", -1, nullptr}, {"YW*j", -1, nullptr}};
    for (const auto& d : decodes) {
        unsigned char bytes[16] = {};
        EXPECT_EQ(base64Decode_(d.text, bytes, sizeof(bytes)), d.result) << d.text;
        if (d.bytes) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(d.result)), d.bytes);
        }
        // A null output with size 0 still checks the whole text, so bad input gives -1 here too
        // and a caller can size its buffer first.
        EXPECT_EQ(base64Decode_(d.text, nullptr, 0), d.result) << "counting only: " << d.text;
    }
    unsigned char two[2];
    // Three decoded bytes do not fit in two; the call fails rather than return a shortened result.
    EXPECT_EQ(base64Decode_("YWJj", two, sizeof(two)), -1);
}

// The host is replaced when it is empty, "unix" or "localhost". The whole name must match, so
// "unixbox" stays, and so does an entry of another variable.
TEST(BaseUtil, ExportDisplayNamesThisHostForALocalDisplay) {
    // Fixes the host name, so the expected texts do not depend on the machine.
    ns_setVirtualHostName_(1, "thishost");
    const struct {
        const char* entry;
        const char* result;
    } cases[] = {{"DISPLAY=:0.0", "DISPLAY=thishost:0.0"},
                 {"DISPLAY=unix:0.0", "DISPLAY=thishost:0.0"},
                 {"DISPLAY=localhost:1", "DISPLAY=thishost:1"},
                 {"DISPLAY=other:0.0", "DISPLAY=other:0.0"},
                 {"DISPLAY=unixbox:0", "DISPLAY=unixbox:0"},
                 {"OTHER=:0", "OTHER=:0"}};
    for (const auto& c : cases) {
        std::string entry = c.entry;
        EXPECT_STREQ(exportDisplay_(&entry[0]), c.result);
    }
    // The name is process-wide; left set, it would reach later tests.
    ns_setVirtualHostName_(0, nullptr);
}

// Units are powers of 1024, with 0 for bytes, 1 for KB, 2 for MB and 3 for GB. 3000000 KB is about
// 2.86 GB and comes out as 3 in unit 3.
TEST(BaseUtil, Units) {
    uint64_t value = 0;
    int unit = 0;
    normalizeUnit_(3000000, 1, &value, &unit);
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(unit, 3);
    // 5 MB would be 5242880 bytes, so the limit in the third argument is returned instead.
    EXPECT_EQ(convUnifiedUnit2Bytes(5, 2, 4000000), 4000000u);
    EXPECT_EQ(convUnifiedUnit2Bytes(5, 1, 4000000), 5120u);
    EXPECT_EQ(convUnifiedUnit2Bytes(UINT64_MAX / 2, 3, UINT64_MAX), UINT64_MAX) << "no wrap";
    // 1536 / 1024 is 1.5, which becomes 2 and is not cut to 1. A negative unit, as in the next
    // call, leaves the value alone.
    EXPECT_EQ(scaleDown_(1536, 1), 2u);
    EXPECT_EQ(scaleDown_(5, -1), 5u);
    EXPECT_EQ(convertUnit_(1, 2, 0), 1048576u);
    EXPECT_EQ(convertUnit_(1, 7, 0), 0x7FFFFFFFFFFFFFFFull) << "a product that wraps to 0";
    EXPECT_EQ(convertUnit_(2048, 0, 1), 2u);

    // The limit unit can be set once per process, so this block and the next need a child each.
    // Before that it reads -1.
    runInChild([] {
        EXPECT_EQ(unitForLimits_(), -1);
        EXPECT_EQ(setUnitForLimits_("MB"), 0);
        EXPECT_EQ(unitForLimits_(), 2);
        EXPECT_EQ(setUnitForLimits_("Q"), 0) << "later calls do nothing";
        EXPECT_EQ(unitForLimits_(), 2);
    });
    runInChild([] {
        qserrno = 0;
        EXPECT_EQ(setUnitForLimits_("KBB"), -1);
        EXPECT_EQ(qserrno, 25);
        // A refused name leaves the unit at 0, not at the -1 of a process that never set it.
        EXPECT_EQ(unitForLimits_(), 0);
    });
}

// Words hold 32 bits, so 40 bits take 2 words. Setting bit 200 grows the set to (200 + 31) / 32 +
// 2 = 9 words, and the loop over all 288 bits shows that bit 33 survived and the new words are
// zero. Testing or clearing past the end does not fail, but setting a negative bit does.
TEST(BaseUtil, BitSetsGrowWithZeroedWords) {
    bitSet_* set = bitSetNew_(40);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->count, 2);
    EXPECT_EQ(bitSetSet_(set, 33), 0);
    EXPECT_NE(bitSetTest_(set, 33), 0u);
    EXPECT_EQ(bitSetTest_(set, 500), 0u);
    EXPECT_EQ(bitSetSet_(set, 200), 0);
    EXPECT_EQ(set->count, (200 + 31) / 32 + 2);
    for (int bit = 0; bit < set->count * 32; ++bit)
        EXPECT_EQ(bitSetTest_(set, bit) != 0, bit == 33 || bit == 200) << bit;
    EXPECT_EQ(bitSetSet_(set, -1), -1);
    bitSetClear_(set, 33);
    bitSetClear_(set, 100000);
    EXPECT_EQ(bitSetTest_(set, 33), 0u);
    bitSetClearAll_(set);
    EXPECT_EQ(bitSetTest_(set, 200), 0u);
    bitSetFree_(set);
    set = bitSetNew_(0);
    // A size of 0 asks for the default, 64 words.
    EXPECT_EQ(set->count, 64);
    bitSetFree_(set);
}

TEST(BaseUtil, StringsAndEnvironment) {
    char buffer[8] = "abc";
    EXPECT_EQ(appendBounded_(buffer, sizeof(buffer), "def"), 0);
    EXPECT_STREQ(buffer, "abcdef");
    // "abcdef" leaves room for one character and the terminating zero, so "g" is added and -1
    // reports the cut. Once the buffer is full, even an empty text gives -1.
    EXPECT_EQ(appendBounded_(buffer, sizeof(buffer), "ghi"), -1);
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_EQ(appendBounded_(buffer, sizeof(buffer), ""), -1);
    EXPECT_STREQ(dirName_("/a/b\\c/d"), "/a/b\\c");
    // With no directory before the last slash there is no result, so callers must expect null.
    EXPECT_EQ(dirName_("/top"), nullptr);
    EXPECT_EQ(notNo_("No"), 0);
    EXPECT_EQ(notNo_(nullptr), 1);
    char term[4];
    EXPECT_STREQ(strncpyTerm_(term, "abcdef", sizeof(term)), "abc");

    EXPECT_EQ(putEnvKeep_("ANKBASE_TEST_KEEP", "one"), 0);
    EXPECT_STREQ(getenv("ANKBASE_TEST_KEEP"), "one");
    EXPECT_EQ(putEnvKeep_("ANKBASE_TEST_KEEP", "two"), 0);
    EXPECT_STREQ(getenv("ANKBASE_TEST_KEEP"), "two");
    unsetenv("ANKBASE_TEST_KEEP");
}

TEST(BaseUtil, IdentityCallsReportTheRealResult) {
    runInChild([] {
        // Not as root: take an unprivileged identity first when needed.
        if (geteuid() == 0) {
            // Sets the real, effective and saved ids together. With root left in any of them, the
            // calls below could succeed.
            ASSERT_EQ(setresuid(65534, 65534, 65534), 0);
        }
        ASSERT_NE(geteuid(), 0u);
        for (int call : {QRT_SETUID, QRT_SETEUID, QRT_SETREUID}) {
            errno = 0;
            EXPECT_EQ(qrtSetXUid(0, 0, call), -1) << call;
            EXPECT_EQ(errno, EPERM) << call;
        }
        errno = 0;
        EXPECT_EQ(qrtSetXUid(0, 0, 99), -1);
        EXPECT_EQ(errno, EINVAL);
        struct stat st;
        ASSERT_EQ(stat("/etc/passwd", &st), 0);
        // The file must belong to root, or the refused change of owner below would prove nothing.
        ASSERT_EQ(st.st_uid, 0u);
        errno = 0;
        EXPECT_EQ(ntChown_("/etc/passwd", geteuid(), static_cast<gid_t>(-1)), -1);
        EXPECT_EQ(errno, EPERM);
    });
}

// The call is expected to exit, so it runs in a fork whose output goes to a file that the parent
// reads after waiting.
TEST(BaseUtil, VersionOptionPrintsTheBannerAndExits) {
    std::string path = "/tmp/ankbase_banner_" + std::to_string(getpid());
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ankbase_test::StderrToFile out(path);
        const char* args[] = {"/opt/bin/hux", "-V", nullptr};
        invokeCmdAndBanner_(2, const_cast<char**>(args));
        // A status of 3 would fail the parent's check for 0, should the call return.
        _exit(3);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::remove(path.c_str());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("Voralis ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "  binary type: linux-x86_64");

    // Without -V the call returns, and has stored the command's name without its directory in the
    // environment.
    runInChild([] {
        const char* args[] = {"/opt/bin/hux", "-x", nullptr};
        invokeCmdAndBanner_(2, const_cast<char**>(args));
        EXPECT_STREQ(getenv("QRT_INVOKE_CMD"), "hux");
    });
}

}  // namespace
