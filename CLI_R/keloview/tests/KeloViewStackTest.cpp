// keloview and kelolog end to end, as a new user meets them: a stack folder
// laid out by scripts/run.sh, the local agent starting the real director,
// the sample registered with keloreg, then the application view and a
// change of the director's log level seen in its log.
#include "testing/Eventually.h"
#include "testing/LocalStack.h"
#include "testing/Regex.h"
#include "CLI_R/common/tests/ToolRun.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace {

using testing_util::readFile;

class KeloViewStackTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (!stack.agentStarted()) return;
        EXPECT_EQ(0, stack.stopAgent()) << readFile(stack.file("stop.out"));
        EXPECT_EQ(0, stack.waitAgent()) << stack.agentOutput();
    }

    cli_test::ToolResult tool(const std::string& name, std::vector<std::string> args) {
        args.insert(args.end(), {"-u", "Admin", "-x", password});
        return cli_test::runTool(stack.file("bin/" + name), args,
                                 {{"KELO_HOME", stack.path()}, {"HOME", stack.path()},
                                  {"KELO_LUM_URL", cli_test::UNSET}},
                                 "", stack.path(), 120000);
    }

    // The director's log (logs/lum.<host>.log).
    std::string directorLog() {
        std::string text;
        DIR* folder = ::opendir(stack.file("logs").c_str());
        if (!folder) return text;
        while (dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name.compare(0, 4, "lum.") == 0 && name.size() > 8 && name.substr(name.size() - 4) == ".log")
                text += readFile(stack.file("logs/" + name));
        }
        ::closedir(folder);
        return text;
    }

    testing_util::LocalStack stack{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
    std::string password;
};

TEST_F(KeloViewStackTest, ViewTheRegisteredSampleAndRaiseTheDirectorsLogLevel) {
    ASSERT_EQ(0, stack.layOut(stack.file("layout.out"))) << readFile(stack.file("layout.out"));
    testing_util::RegexMatch found;
    const std::string layout = readFile(stack.file("layout.out"));
    ASSERT_TRUE(testing_util::regexSearch(layout, found, testing_util::Regex("password: (\\S+)"))) << layout;
    password = found[1].str();

    // The director registers through the repository service, which the agent starts.
    ASSERT_TRUE(stack.startAgent(60000, true)) << stack.agentOutput();
    // The sample's profile names its package, which the repository must hold first.
    ASSERT_EQ(0, stack.addSamplePackage("Admin", password, stack.file("add.out"))) << readFile(stack.file("add.out"));

    const cli_test::ToolResult reg = tool("keloreg", {std::string(KELO_SOURCE_DIR) + "/samples/sampleAppProfile.xml"});
    ASSERT_EQ(0, reg.status) << reg.out << reg.err;
    ASSERT_TRUE(testing_util::regexSearch(reg.out, found, testing_util::Regex("application (\\S+), state"))) << reg.out;
    const std::string sample = found[1].str();

    const cli_test::ToolResult view = tool("keloview", {"app"});
    EXPECT_EQ(0, view.status) << view.out << view.err;
    EXPECT_EQ(0u, view.out.find("APPLICATION                   STATUS    ORK HOST      ORK PID CONSUMER")) << view.out;
    EXPECT_TRUE(testing_util::regexSearch(view.out, testing_util::Regex("\n" + sample + " +enabled "))) << view.out;

    // The set-up logs the director at INFO (two registries at DEBUG): the
    // view's own DEBUG line appears only after the level change.
    const std::string viewCommand = "LumAdminViewAppCommand::execute()";
    EXPECT_EQ(std::string::npos, directorLog().find(viewCommand)) << directorLog();

    const cli_test::ToolResult level = tool("kelolog", {"lum_all", "-l", "log_debug"});
    EXPECT_EQ(0, level.status) << level.out << level.err;
    EXPECT_EQ("Kelo Log command is successfully send to Session Director.\n", level.out);

    const cli_test::ToolResult again = tool("keloview", {"app", sample, "-l"});
    EXPECT_EQ(0, again.status) << again.out << again.err;
    EXPECT_NE(std::string::npos, again.out.find(sample)) << again.out;
    EXPECT_TRUE(testing_util::eventually(
        [&] {
            const std::string log = directorLog();
            const std::string::size_type at = log.find(viewCommand);
            if (at == std::string::npos) return false;
            const std::string::size_type lineStart = log.rfind('\n', at) + 1;
            return log.substr(lineStart, at - lineStart).find(" DEBUG [") != std::string::npos;
        },
        30000))
        << directorLog();
}

}  // namespace
