// Every program the run command lays into bin/, as a user first meets it:
// --help, an unknown option, and a start that cannot work. The usage goes to
// standard output with status 0; a refusal names what is wrong on standard
// error and ends with a status other than 0.
#include "testing/ChildProcess.h"
#include "testing/LocalStack.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using testing_util::LocalStack;
using testing_util::readFile;

struct ProgramRun {
    int status;
    std::string out;
    std::string err;
};

class ProgramOptionsTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        stack = new LocalStack(KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT);
        ASSERT_EQ(0, stack->layOut(stack->file("layout.out"))) << readFile(stack->file("layout.out"));
    }
    static void TearDownTestSuite() {
        delete stack;
        stack = nullptr;
    }

    // The program from the stack's bin/ with the words, in its work folder,
    // with nothing on standard input; each stream to a file of its own.
    static ProgramRun run(const std::string& program, const std::vector<std::string>& words) {
        const std::string out = stack->file("program.out"), err = stack->file("program.err");
        std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$@\" 2>'" + err + "' </dev/null", "sh",
                                      stack->file("bin/" + program)};
        argv.insert(argv.end(), words.begin(), words.end());
        std::map<std::string, std::string> env = stack->environment();
        // The desktop tools' folders: the stack's own, never the user's.
        env["PLAT_UI_DIR"] = stack->file("tmp");
        env["KELO_SYSCONF"] = stack->file("tmp/sysconf");
        testing_util::ChildProcess child(argv, env, stack->file("work"), out);
        const int status = child.wait(60000);
        return {status, readFile(out), readFile(err)};
    }

    static LocalStack* stack;
};

LocalStack* ProgramOptionsTest::stack = nullptr;

// The programs of bin/ and how each usage begins; whether an unknown option
// is refused (the service, the tray panel and procancestors ignore words
// they do not know).
const struct Program {
    const char* name;
    const char* usageStart;
    bool refusesUnknown;
} PROGRAMS[] = {
    {"ankdefault_passwd", "usage: ", true},
    {"bax", "Usage: ", true},
    {"baxdeploy", "usage: kelodeploy ", true},
    {"comreg", "usage: comreg ", true},
    {"keloclose", "Usage: keloclose ", true},
    {"keloconsole", "Usage: keloconsole ", true},
    {"kelocontrol", "Usage: kelocontrol ", true},
    {"kelodeploy", "usage: kelodeploy ", true},
    {"keloguard", "Usage: keloguard ", true},
    {"kelolog", "Usage: kelolog ", true},
    {"kelologoff", "Usage: kelologoff ", true},
    {"kelologon", "Usage: kelologon ", true},
    {"kelomod", "Usage: kelomod ", true},
    {"keloreg", "Usage: keloreg ", true},
    {"keloservice", "Voralis Solo Service: Usage: keloservice ", false},
    {"keloswitch", "Usage: keloswitch ", true},
    {"kelotray", "Voralis Solo Control Panel: Usage: kelotray ", false},
    {"kelounreg", "Usage: kelounreg ", true},
    {"keloview", "Usage: keloview ", true},
    {"localagent", "Usage: ", true},
    {"lum", "Usage: ", true},
    {"ork", "Usage: ork ", true},
    {"procancestors", "Usage: procancestors ", false},
    {"samplecfg", "Usage: samplecfg ", true},
    {"svcctl", "Usage: svcctl ", true},
    {"tep", "Usage: ", true},
    {"vorexec", "Usage: vorexec ", true},
    {"vorexecservice", "Usage: vorexecservice ", true},
    {"vorgen", "Usage: vorgen ", true},
    {"vorping", "vorping [", true},
    {"vorpingservice", "Usage: vorpingservice ", true},
};

TEST_F(ProgramOptionsTest, EveryProgramAnswersHelpWithItsUsageOnStandardOutput) {
    for (const Program& program : PROGRAMS) {
        SCOPED_TRACE(program.name);
        const ProgramRun help = run(program.name, {"--help"});
        EXPECT_EQ(0, help.status);
        EXPECT_EQ(0u, help.out.rfind(program.usageStart, 0)) << help.out;
        EXPECT_EQ("", help.err);
    }
}

TEST_F(ProgramOptionsTest, AnUnknownLongOptionIsNamedWhole) {
    for (const Program& program : PROGRAMS) {
        if (!program.refusesUnknown) continue;
        SCOPED_TRACE(program.name);
        const ProgramRun refused = run(program.name, {"--no-such-option"});
        EXPECT_NE(0, refused.status);
        EXPECT_NE(std::string::npos, refused.err.find("--no-such-option")) << refused.err;
    }
}

// A start that cannot work says what and why on standard error, and a
// version or usage asked for prints nothing but itself.
TEST_F(ProgramOptionsTest, FailuresAreNamedInALineAndAnswersCarryNoNoise) {
    const struct {
        const char* program;
        std::vector<std::string> words;
        bool fails;
        const char* out;  // how standard output begins
        const char* err;  // a part of standard error; "" for none at all
    } cases[] = {
        {"bax", {}, true, "", "stopped: the port \"\" cannot be used."},
        {"ork", {}, true, "Usage: ork ", "ork: no director to register with: give its address with -u <lum url>\n"},
        {"tep", {"-i", "1"}, true, "Usage: ", "tep: no session manager to serve: give its address with -u <OrkURL>\n"},
        {"keloservice", {"-Z"}, true, "", "Voralis Solo Service: the service could not start, "},
        {"svcctl", {"pause", "x"}, true, "", "svcctl: unknown command pause\n"},
        {"comreg", {}, true, "", "comreg: no server library given\n"},
        {"lum", {"-V"}, false, "Voralis 4.0.0.", ""},
        {"vorgen", {"-V"}, false, "Voralis 4.0.0.", ""},
        {"keloconsole", {"-h"}, false, "Usage: keloconsole ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program + (c.words.empty() ? std::string() : " " + c.words[0]));
        const ProgramRun result = run(c.program, c.words);
        if (c.fails)
            EXPECT_NE(0, result.status);
        else
            EXPECT_EQ(0, result.status);
        EXPECT_EQ(0u, result.out.rfind(c.out, 0)) << result.out;
        if (*c.err)
            EXPECT_NE(std::string::npos, result.err.find(c.err)) << result.err;
        else
            EXPECT_EQ("", result.err);
    }
}

}  // namespace
