// keloreg and keloclose end to end, as a new user meets them: a stack folder
// laid out by scripts/run.sh, the local agent starting the real director,
// the sample profile registered with the default administrator's password
// that the set-up printed, then the whole system shut down.
#include "testing/Eventually.h"
#include "testing/LocalStack.h"
#include "testing/Regex.h"
#include "testing/StatusKeepingScript.h"
#include "CLI_R/common/tests/ToolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

namespace {

using testing_util::readFile;

bool nothingListens(int port) {
    return cli_test::runTool("/bin/bash", {"-c", "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port)}, {}).status != 0;
}

class KeloRegStackTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (!stack.agentStarted()) return;
        EXPECT_EQ(0, stack.stopAgent()) << readFile(stack.file("stop.out"));
        EXPECT_EQ(0, stack.waitAgent()) << stack.agentOutput();
    }

    cli_test::ToolResult tool(const std::string& program, const std::vector<std::string>& args) {
        return cli_test::runTool(program, args, {{"KELO_HOME", stack.path()}, {"HOME", stack.path()},
                                                 {"KELO_LUM_URL", cli_test::UNSET}},
                                 "", stack.path(), 120000);
    }

    testing_util::LocalStack stack{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
    const int adminPort = stack.adminPort();
};

TEST_F(KeloRegStackTest, RegisterTheSampleThenCloseTheSystem) {
    ASSERT_EQ(0, stack.layOut(stack.file("layout.out"))) << readFile(stack.file("layout.out"));
    testing_util::RegexMatch found;
    const std::string layout = readFile(stack.file("layout.out"));
    ASSERT_TRUE(testing_util::regexSearch(layout, found, testing_util::Regex("password: (\\S+)"))) << layout;
    const std::string password = found[1].str();
    // The director's program as laid out, keeping its exit status.
    ASSERT_EQ(0, ::unlink(stack.file("bin/lum").c_str()));
    testing_util::writeFile(stack.file("bin/lum"), testing_util::statusKeepingScript(LUM_PROGRAM, stack.file("lum.status")));
    ::chmod(stack.file("bin/lum").c_str(), 0755);
    // The tools are in the stack folder's bin beside the daemons.
    const std::string keloreg = stack.file("bin/keloreg");
    const std::string keloclose = stack.file("bin/keloclose");

    // The director registers through the repository service, which the agent starts.
    ASSERT_TRUE(stack.startAgent(60000, true)) << stack.agentOutput();
    // The sample's profile names its package, which the repository must hold first.
    ASSERT_EQ(0, stack.addSamplePackage("Admin", password, stack.file("add.out"))) << readFile(stack.file("add.out"));

    const cli_test::ToolResult reg =
        tool(keloreg, {std::string(KELO_SOURCE_DIR) + "/samples/sampleAppProfile.xml", "-u", "Admin", "-x", password});
    EXPECT_EQ(0, reg.status) << reg.out << reg.err;
    EXPECT_TRUE(testing_util::regexMatch(reg.out, testing_util::Regex("The application profile registered: application \\S+, state "
                                                     "\\S+\\.\n")))
        << reg.out << reg.err;

    // Registering it again asks; the end of input changes nothing and fails.
    const cli_test::ToolResult again =
        tool(keloreg, {std::string(KELO_SOURCE_DIR) + "/samples/sampleAppProfile.xml", "-u", "Admin", "-x", password});
    EXPECT_EQ(1, again.status) << again.err;
    EXPECT_EQ("The input ended before an answer (Y/N): nothing was done.\n", again.err);
    EXPECT_NE(std::string::npos, again.out.find("Are you sure to upgrade application (Y/N)?")) << again.out;

    // A wrong password is refused by the director, whose answer carries the
    // security library's refusal: the tool ends with the library's reason.
    const cli_test::ToolResult refused = tool(keloclose, {"-u", "Admin", "-x", password + "x"});
    EXPECT_EQ(0x15f98 & 0xff, refused.status) << refused.out << refused.err;
    EXPECT_NE(std::string::npos, (refused.out + refused.err).find("The security token was refused"))
        << refused.out << refused.err;
    EXPECT_FALSE(nothingListens(adminPort));

    const cli_test::ToolResult close = tool(keloclose, {"-u", "Admin", "-x", password});
    EXPECT_EQ(0, close.status) << close.out << close.err;
    EXPECT_EQ("KELO closed.\n", close.out);
    EXPECT_TRUE(testing_util::eventually([&] { return nothingListens(adminPort); }, 60000));
    EXPECT_TRUE(testing_util::eventually([&] { return testing_util::fileExists(stack.file("lum.status")); }, 60000));
    EXPECT_EQ("0\n", readFile(stack.file("lum.status")));
    // Nothing the tools wrote holds the password.
    for (const auto& result : {reg, again, refused, close}) {
        EXPECT_EQ(std::string::npos, result.out.find(password));
        EXPECT_EQ(std::string::npos, result.err.find(password));
    }
}

}  // namespace
