#include "solo/agent/commands/CommandFactory.h"
#include "solo/agent/commands/CommandLine.h"
#include "solo/agent/commands/StartCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct SplitCase {
    const char* text;
    const char* word;
    const char* id;
    const char* commandLine;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.text; }

class RequestSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(RequestSplitTest, SplitsAtTheFirstTwoColons) {
    const SplitCase& c = GetParam();
    ACE_CString word, id, commandLine;
    CommandFactory::splitRequest(c.text, word, id, commandLine);
    EXPECT_STREQ(c.word, word.c_str());
    EXPECT_STREQ(c.id, id.c_str());
    EXPECT_STREQ(c.commandLine, commandLine.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequestSplitTest,
    ::testing::Values(SplitCase{"start:C1:C:\\dir\\prog.exe -u x", "start", "C1", "C:\\dir\\prog.exe -u x"},
                      SplitCase{"start:C2:/bin/prog a:b::c", "start", "C2", "/bin/prog a:b::c"},
                      SplitCase{"kill:C1:", "kill", "C1", ""},
                      SplitCase{"kill:C1", "kill", "C1", "kill:C1"},
                      SplitCase{"start", "start", "start", "start"},
                      SplitCase{"status:", "status", "", "status:"}));

// A bare Command to reach the shared text routines.
class TextCommand : public Command {
public:
    explicit TextCommand(const char* home) : Command(home) {}
    void Execute() override {}
    bool isStarted() override { return true; }
};

TEST(CommandTextTest, StripKeloDropsTheKeloLevelBehindAnkTop) {
    ACE_CString out;
    EXPECT_TRUE(Command::stripKeloFromCommand("${ANK_TOP}\\kelo\\bin\\ork.exe -u", out));
    EXPECT_STREQ("${ANK_TOP}\\bin\\ork.exe -u", out.c_str());
    EXPECT_TRUE(Command::stripKeloFromCommand("${ANK_TOP}/kelo/bin/ork", out));
    EXPECT_STREQ("${ANK_TOP}/bin/ork", out.c_str());
    EXPECT_FALSE(Command::stripKeloFromCommand("/opt/kelo/bin/ork", out));
    EXPECT_STREQ("/opt/kelo/bin/ork", out.c_str());
    EXPECT_FALSE(Command::stripKeloFromCommand("${ANK_TOP}/bin/lum", out));
    EXPECT_STREQ("${ANK_TOP}/bin/lum", out.c_str());
}

TEST(CommandTextTest, SubstitutesAtMostTwoReferencesAndKeepsMachineType) {
    TextCommand command("/home/k");
    ACE_CString out;
    std::vector<ACE_CString> unresolved;
    EXPECT_TRUE(command.substituteVariables("${ANK_TOP}/bin/${ANK_MACHINE_TYPE}/tep -x", out, unresolved));
    EXPECT_STREQ("/home/k/bin/${ANK_MACHINE_TYPE}/tep -x", out.c_str());
    EXPECT_TRUE(command.substituteVariables("${A}/${B}/${C}", out, unresolved));
    EXPECT_STREQ("/home/k//home/k/${C}", out.c_str()) << "a third reference stays";
    EXPECT_TRUE(command.substituteVariables("no references ${open", out, unresolved));
    EXPECT_STREQ("no references ${open", out.c_str());
    EXPECT_TRUE(unresolved.empty());
}

TEST(CommandTextTest, MachineTypeComesFromBinaryType) {
    TextCommand command("/home/k");
    ACE_CString value("x");
    unsetenv("BINARY_TYPE");
    EXPECT_FALSE(command.getMachineType("ANK_MACHINE_TYPE", value));
    EXPECT_STREQ("", value.c_str());
    setenv("BINARY_TYPE", "linux64", 1);
    EXPECT_TRUE(command.getMachineType("ANK_MACHINE_TYPE", value));
    EXPECT_STREQ("linux64", value.c_str());
    EXPECT_TRUE(command.getMachineType("ANYTHING", value));
    EXPECT_STREQ("/home/k", value.c_str());
    unsetenv("BINARY_TYPE");
}

TEST(CommandTextTest, ProgramFileOfACommandLine) {
    ACE_CString rest;
    EXPECT_STREQ("/opt/my tools/prog", StartCommand::getCmdFile("\"/opt/my tools/prog\" -a \"b c\"", rest).c_str());
    EXPECT_STREQ(" -a \"b c\"", rest.c_str());
    EXPECT_STREQ("/bin/sleep", StartCommand::getCmdFile("/bin/sleep", rest).c_str());
    EXPECT_STREQ("", rest.c_str());
}

TEST(CommandTextTest, SplitsCommandLinesIntoArguments) {
    std::vector<ACE_CString> args = splitCommandLine("  \"/opt/my tools/prog\"  -a\t\"b c\" x:y \"\" d\"e f\"g ");
    ASSERT_EQ(6u, args.size());
    EXPECT_STREQ("/opt/my tools/prog", args[0].c_str());
    EXPECT_STREQ("-a", args[1].c_str());
    EXPECT_STREQ("b c", args[2].c_str());
    EXPECT_STREQ("x:y", args[3].c_str());
    EXPECT_STREQ("", args[4].c_str());
    EXPECT_STREQ("de fg", args[5].c_str());
    EXPECT_TRUE(splitCommandLine("   ").empty());
}

}  // namespace
