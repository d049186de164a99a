// kelomod as a real process against the recording administration stub: the
// filter and modification each command line sends, the result line, and the
// command lines refused before any request.
#include "testing/AdminSoapStub.h"
#include "testing/TempDir.h"
#include "CLI_R/common/tests/ToolRun.h"

#include <gtest/gtest.h>

namespace {

using cli_test::ToolResult;
using testing_util::AdminSoapStub;
using testing_util::xmlElementText;

const std::string MODIFIED = "<kelo:lumModSessionResponse></kelo:lumModSessionResponse>";

class KeloModTest : public ::testing::Test {
protected:
    ToolResult run(std::vector<std::string> args) {
        args.insert(args.end(), {"-u", "admin", "-x", "pw"});
        return cli_test::runTool(KELOMOD, args, {{"HOME", home.path()}, {"KELO_LUM_URL", stub.hostPort()}}, "",
                                 home.path());
    }

    testing_util::TempDir home;
    AdminSoapStub stub;
};

// The usage lists exactly the sub-commands the tool takes: each answers -h
// with its own usage, without a request.
TEST_F(KeloModTest, UsageListsTheSubCommandsTaken) {
    auto help = [&](std::vector<std::string> args) {
        return cli_test::runTool(KELOMOD, args, {{"HOME", home.path()}, {"KELO_LUM_URL", stub.hostPort()}}, "",
                                 home.path());
    };
    const ToolResult top = help({"-h"});
    ASSERT_EQ(0, top.status) << top.err;
    EXPECT_EQ(0u, top.out.find("Usage: kelomod [command] [-h|-V]\n       kelomod [command]")) << top.out;
    const std::vector<std::string> listed = cli_test::listedSubCommands(top.out);
    EXPECT_EQ(std::vector<std::string>{"session"}, listed) << top.out;
    for (const std::string& name : listed) {
        const ToolResult own = help({name, "-h"});
        EXPECT_EQ(0, own.status) << name << own.err;
        EXPECT_EQ(0u, own.out.find("Usage: kelomod " + name + " ")) << own.out;
    }
    EXPECT_TRUE(stub.requests().empty());
}

TEST_F(KeloModTest, EachCommandLineSendsItsModification) {
    struct Case {
        std::vector<std::string> args;
        std::string appName;
        std::string sessionId;
        std::string filter;
        std::string modStr;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"session", "myapp", "-p", "7", "-t", "T", "-f"}, "myapp", "0", "sessionTag=\"T\"",
         "priority=7 AND inheritSessionTagAttributes=true",
         "Modified all sessions that match the session tag in the given application, and apply the modification to "
         "future sessions.\n"},
        {{"session", "myapp", "-p", "7", "-t", "T"}, "myapp", "0", "sessionTag=\"T\"",
         "priority=7 AND inheritSessionTagAttributes=false",
         "Modified all sessions that match the session tag in the given application.\n"},
        {{"session", "myapp:12", "-p", "10000"}, "myapp", "12", "", "priority=10000", "The session modified.\n"},
        {{"SESSION", "myapp", "-p", "1", "-s", "open", "-U", "bob"}, "myapp", "0", "", "priority=1",
         "All sessions in the application modified.\n"},
        {{"session", "myapp", "-r", "priority", "-t", "T"}, "myapp", "0", "sessionTag=\"T\"",
         "removeSessionTagAttributes=priority", "Removed dynamic configuration change for the given session tag.\n"},
        // -p wins over -r.
        {{"session", "myapp", "-p", "3", "-r", "bogus"}, "myapp", "0", "", "priority=3",
         "All sessions in the application modified.\n"},
        // A leading colon is dropped: the application "7", no session.
        {{"session", ":7", "-p", "3"}, "7", "0", "", "priority=3", "All sessions in the application modified.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[2] + " " + c.args[3]);
        stub.answer(MODIFIED);
        const size_t before = stub.requests().size();
        const ToolResult result = run(c.args);
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ(c.out, result.out);
        EXPECT_EQ("", result.err);
        ASSERT_EQ(before + 1, stub.requests().size());
        const std::string body = stub.requests()[before].body;
        EXPECT_NE(std::string::npos, body.find("kelo:lumModSession>")) << body;
        EXPECT_EQ(c.appName, xmlElementText(body, "appName"));
        EXPECT_EQ(c.sessionId, xmlElementText(body, "sessionId"));
        EXPECT_EQ(c.filter, xmlElementText(body, "filter"));
        EXPECT_EQ(c.modStr, xmlElementText(body, "modStr"));
    }
}

TEST_F(KeloModTest, RefusedCommandLinesSendNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string badPriority = " is not a number from 1 to 10000.\n";
    const std::vector<Case> cases = {
        {{"session", "myapp", "-p", "0"}, "The priority 0" + badPriority},
        {{"session", "myapp", "-p", "10001"}, "The priority 10001" + badPriority},
        {{"session", "myapp", "-p", "7a"}, "The priority 7a" + badPriority},
        {{"session", "myapp:0", "-p", "7"}, "The session ID 0 is not a number from 1 to 4294967295.\n"},
        {{"session", "myapp:x", "-p", "7"}, "The session ID x is not a number from 1 to 4294967295.\n"},
        {{"session", "myapp:", "-p", "7"}, "The session ID  is not a number from 1 to 4294967295.\n"},
        {{"session", "a:1:2", "-p", "7"}, "The target a:1:2 has more than one colon.\n"},
        {{"session", "-p", "7"}, "The target is empty.\n"},
        {{"session", "myapp", "-p", "7", "-f"}, "The option -f needs a session tag (-t).\n"},
        {{"session", "myapp", "-r", "priority", "-t", "T", "-f"}, "The options -r and -f cannot be used together.\n"},
        {{"session", "myapp", "-r", "Priority", "-t", "T"}, "The option -r accepts only \"priority\", not Priority.\n"},
        {{"session", "myapp", "-r", "priority"}, "The option -r needs a session tag (-t).\n"},
        {{"session", "myapp"}, "Either -p or -r is required.\n"},
        {{"session", "ALL", "-p", "7"}, "The application name ALL is reserved.\n"},
        {{"session", "a", "b", "-p", "7"}, "Too many arguments.\n"},
        {{"app", "myapp", "-p", "7"}, "The sub-command app is not known.\n"},
        {{"task", "myapp", "-p", "7"}, "The sub-command task is not known.\n"},
        // The sub-command is the word right after the program name.
        {{"-p", "7", "session", "myapp"}, "The sub-command session is not known.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const ToolResult result = run(c.args);
        EXPECT_EQ(1, result.status);
        EXPECT_EQ(c.err, result.err);
        EXPECT_NE(std::string::npos, result.out.find("Usage: kelomod ")) << result.out;
    }
    EXPECT_TRUE(stub.requests().empty());
}

TEST_F(KeloModTest, ADirectorFaultFailsTheRun) {
    stub.fault("25020:Session 4 is not open.");
    const ToolResult result = run({"session", "myapp:4", "-p", "7"});
    EXPECT_EQ(50001 & 0xff, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_EQ("The director refused the request: Session 4 is not open.\n", result.err);
}

}  // namespace
