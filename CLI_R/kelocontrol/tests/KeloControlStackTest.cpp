// The new tools end to end, as a new user meets them: a stack folder laid
// out by scripts/run.sh, the local agent starting the real director, the
// sample registered with keloreg; then a log-on that lets later tools run
// without -u/-x, a session of a client suspended, resumed and given another
// priority, the sample disabled and enabled again, a log-off with no
// director in reach, and the sample unregistered.
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/FreePort.h"
#include "testing/LocalStack.h"
#include "testing/Regex.h"
#include "testing/TempDir.h"
#include "CLI_R/common/tests/ToolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

namespace {

using cli_test::ToolResult;
using testing_util::readFile;

class KeloControlStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::mkdir(stack.file("conf").c_str(), 0755);
        // The resource file on free ports; run.sh keeps a file that is there.
        testing_util::writeFile(conf(), "AGENT:" + std::to_string(testing_util::freeLoopbackPort()) +
                                            ":localhost:4:8:Linux64:1.0\nLUM_ADMIN:" +
                                            std::to_string(testing_util::freeLoopbackPort()) +
                                            ":localhost:${ANK_TOP}/bin/lum\nLUM_SDK:" +
                                            std::to_string(testing_util::freeLoopbackPort()) + ":localhost\nBAX:" +
                                            std::to_string(testing_util::freeLoopbackPort()) +
                                            ":localhost:${ANK_TOP}/bin/bax\n");
    }

    void TearDown() override {
        if (!agent) return;
        testing_util::ChildProcess stop({LOCALAGENT, "-slocal", "-c", conf()}, {{"KELO_HOME", stack.path()}},
                                        stack.path(), stack.file("stop.out"));
        EXPECT_EQ(0, stop.wait()) << readFile(stack.file("stop.out"));
        EXPECT_EQ(0, agent->wait(60000)) << readFile(stack.file("agent.out"));
    }

    std::string conf() { return stack.file("conf/rud_resource.conf"); }

    // A tool of the stack's bin, without -u/-x: the saved credential or nothing.
    ToolResult bare(const std::string& name, const std::vector<std::string>& args,
                    const std::string& keloHome = "") {
        return cli_test::runTool(stack.file("bin/" + name), args,
                                 {{"KELO_HOME", keloHome.empty() ? stack.path() : keloHome},
                                  {"HOME", home.path()},
                                  {"ANKCC_FILE", home.file("secankcc")},
                                  {"KELO_LUM_URL", cli_test::UNSET}},
                                 "", home.path(), 120000);
    }
    ToolResult tool(const std::string& name, std::vector<std::string> args) {
        args.insert(args.end(), {"-u", "Admin", "-x", password});
        return bare(name, args);
    }

    testing_util::TempDir stack;
    testing_util::TempDir home;
    std::string password;
    std::unique_ptr<testing_util::ChildProcess> agent;
};

TEST_F(KeloControlStackTest, LogOnControlTheSampleLogOff) {
    {
        testing_util::ChildProcess run({"/bin/bash", std::string(KELO_SOURCE_DIR) + "/scripts/run.sh", stack.path()},
                                       {{"RUN_LAYOUT_ONLY", "1"}, {"BUILD_DIR", KELO_BUILD_DIR}, {"KELO_HOME", ""}},
                                       stack.path(), stack.file("layout.out"));
        ASSERT_EQ(0, run.wait(60000)) << readFile(stack.file("layout.out"));
    }
    testing_util::RegexMatch found;
    const std::string layout = readFile(stack.file("layout.out"));
    ASSERT_TRUE(testing_util::regexSearch(layout, found, testing_util::Regex("password: (\\S+)"))) << layout;
    password = found[1].str();

    // The stack's own temporary folder: the install command's log folder goes there.
    ::mkdir(stack.file("tmp").c_str(), 0755);
    ::chmod(stack.file("tmp").c_str(), 01777);
    agent.reset(new testing_util::ChildProcess({LOCALAGENT, "-c", conf()},
                                               {{"KELO_HOME", stack.path()}, {"TMPDIR", stack.file("tmp")}},
                                               stack.path(), stack.file("agent.out")));
    ASSERT_TRUE(testing_util::eventually(
        [&] { return readFile(stack.file("agent.out")).find("The local stack has started.") != std::string::npos; },
        60000))
        << readFile(stack.file("agent.out"));

    // The sample's profile names its package, which the repository must hold first.
    ASSERT_EQ(0, testing_util::addSamplePackage(stack.path(), KELO_BUILD_DIR, "Admin", password, stack.file("add.out")))
        << readFile(stack.file("add.out"));
    const ToolResult reg = tool("keloreg", {std::string(KELO_SOURCE_DIR) + "/samples/sampleAppProfile.xml"});
    ASSERT_EQ(0, reg.status) << reg.out << reg.err;
    ASSERT_TRUE(testing_util::regexSearch(reg.out, found, testing_util::Regex("application (\\S+), state"))) << reg.out;
    const std::string sample = found[1].str();

    // Log on: the credential cache, private to the user.
    const ToolResult logon = tool("kelologon", {});
    ASSERT_EQ(0, logon.status) << logon.out << logon.err;
    EXPECT_EQ("Logon successful.\n", logon.out);
    struct stat info;
    ASSERT_EQ(0, ::stat(home.file("secankcc").c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);

    // Later tools run without -u/-x and without a prompt (standard input is no terminal).
    ToolResult view = bare("keloview", {"app"});
    EXPECT_EQ(0, view.status) << view.out << view.err;
    EXPECT_TRUE(testing_util::regexSearch(view.out, testing_util::Regex("\n" + sample + " +enabled "))) << view.out;

    // A session opened by a client of the sample: suspended, resumed and
    // given another priority, as the session view shows.
    const std::string stopFile = stack.file("stop-session");
    testing_util::ChildProcess holder({SESSION_HOLDER, sample, "Admin", password, "ShortRunningTasks", stopFile},
                                      {{"KELO_HOME", stack.path()}, {"HOME", home.path()}}, stack.path(),
                                      stack.file("holder.out"));
    ASSERT_TRUE(testing_util::eventually(
        [&] { return testing_util::regexSearch(readFile(stack.file("holder.out")), testing_util::Regex("(session|failed) ")); }, 120000))
        << readFile(stack.file("holder.out"));
    const std::string held = readFile(stack.file("holder.out"));
    ASSERT_TRUE(testing_util::regexSearch(held, found, testing_util::Regex("session ([0-9]+)"))) << held;
    const std::string id = found[1].str();
    const std::string target = sample + ":" + id;

    ToolResult session = bare("kelocontrol", {"session", "suspend", target});
    EXPECT_EQ(0, session.status) << session.out << session.err;
    EXPECT_EQ("The session suspended.\n", session.out);
    view = bare("keloview", {"session", sample, "-s", "all"});
    EXPECT_TRUE(testing_util::regexSearch(view.out, testing_util::Regex("\n" + id + " +SUSP "))) << view.out;
    session = bare("kelocontrol", {"session", "resume", target});
    EXPECT_EQ(0, session.status) << session.out << session.err;
    EXPECT_EQ("Resumed the specified session.\n", session.out);
    view = bare("keloview", {"session", sample});
    EXPECT_TRUE(testing_util::regexSearch(view.out, testing_util::Regex("\n" + id + " +OPEN "))) << view.out;

    // A task the session does not have: the session manager's answer is
    // shown, and the kill fails (the director's refusal status, 81).
    const ToolResult kill = bare("kelocontrol", {"task", "kill", target + ":999999"});
    EXPECT_EQ(50001 & 0xff, kill.status) << kill.out << kill.err;
    EXPECT_EQ(0u, kill.out.find("Failed to terminate the tasks " + target + ":999999. : ")) << kill.out;
    EXPECT_EQ(0u, kill.err.find("The director refused the request: Failed to terminate the tasks ")) << kill.err;

    const ToolResult mod = bare("kelomod", {"session", target, "-p", "7"});
    EXPECT_EQ(0, mod.status) << mod.out << mod.err;
    EXPECT_EQ("The session modified.\n", mod.out);
    view = bare("keloview", {"session", target, "-l"});
    EXPECT_NE(std::string::npos, view.out.find("Priority:                  7\n")) << view.out;
    // A tag's priority for later sessions: the session manager takes the
    // " AND "-joined modification.
    const ToolResult tagged = bare("kelomod", {"session", sample, "-p", "7", "-t", "nightly", "-f"});
    EXPECT_EQ(0, tagged.status) << tagged.out << tagged.err;
    const ToolResult removed = bare("kelomod", {"session", sample, "-r", "priority", "-t", "nightly"});
    EXPECT_EQ(0, removed.status) << removed.out << removed.err;

    testing_util::writeFile(stopFile, "");
    EXPECT_EQ(0, holder.wait(120000)) << readFile(stack.file("holder.out"));

    ToolResult control = bare("kelocontrol", {"app", "disable", sample, "-f"});
    EXPECT_EQ(0, control.status) << control.out << control.err;
    EXPECT_EQ("Application " + sample + " disabled.\n", control.out);
    view = bare("keloview", {"app"});
    EXPECT_TRUE(testing_util::regexSearch(view.out, testing_util::Regex("\n" + sample + " +disabled "))) << view.out;
    control = bare("kelocontrol", {"app", "enable", sample});
    EXPECT_EQ(0, control.status) << control.out << control.err;
    EXPECT_EQ("Application " + sample + " enabled.\n", control.out);
    view = bare("keloview", {"app"});
    EXPECT_TRUE(testing_util::regexSearch(view.out, testing_util::Regex("\n" + sample + " +enabled "))) << view.out;

    // Log off with no director in reach: no resource file, no KELO_LUM_URL.
    const ToolResult logoff = bare("kelologoff", {}, home.path());
    EXPECT_EQ(0, logoff.status) << logoff.out << logoff.err;
    EXPECT_EQ("Logoff successful.\n", logoff.out);
    EXPECT_NE(0, ::stat(home.file("secankcc").c_str(), &info));
    // Now a tool without -u/-x has to ask, and cannot without a terminal.
    view = bare("keloview", {"app"});
    EXPECT_EQ(1, view.status) << view.out << view.err;
    EXPECT_EQ(std::string::npos, view.out.find(sample)) << view.out;

    const ToolResult unreg = tool("kelounreg", {sample, "-f"});
    EXPECT_EQ(0, unreg.status) << unreg.out << unreg.err;
    EXPECT_EQ("The application profile unregistered.\n", unreg.out);
    view = tool("keloview", {"app"});
    EXPECT_EQ(std::string::npos, view.out.find(sample)) << view.out;
}

}  // namespace
