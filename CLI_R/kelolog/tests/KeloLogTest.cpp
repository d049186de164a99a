// kelolog as a real process against the recording administration stub: the
// authentication call then the level change with the fields it sends, the
// command lines refused before any request, and a failed authentication.
#include "testing/AdminSoapStub.h"
#include "testing/TempDir.h"
#include "CLI_R/common/tests/ToolRun.h"

#include <gtest/gtest.h>

namespace {

using cli_test::ToolResult;
using testing_util::AdminSoapStub;
using testing_util::xmlElementText;

const std::string USAGE =
    "Usage: kelolog [-h|-V] \n"
    "   kelolog lum_all | lum_logger  -l log_level  [-u user_name] [-x password] \n"
    "   kelolog tep_all | tep_logger  application_name -l log_level  [-u user_name] [-x password] \n"
    "   kelolog ork_all | ork_logger  application_name -l log_level  [-u user_name] [-x password] \n"
    "   kelolog workload  application_name -l log_level  [-u user_name] [-x password] \n"
    "   where 'log_level' is: \n"
    "        LOG_INFO :  Information\n"
    "        LOG_WARN :  Warnings\n"
    "        LOG_ERROR : Errors\n"
    "        LOG_FATAL : Fatal Exceptions\n"
    "        LOG_DEBUG : Debug Information\n"
    "        LOG_ALL :   All Information As Above\n\n";
const std::string SENT = "Kelo Log command is successfully send to Session Director.\n";

class KeloLogTest : public ::testing::Test {
protected:
    ToolResult run(std::vector<std::string> args) {
        args.insert(args.end(), {"-u", "admin", "-x", "pw"});
        return cli_test::runTool(KELOLOG, args, {{"HOME", home.path()}, {"KELO_LUM_URL", stub.hostPort()}}, "",
                                 home.path());
    }

    testing_util::TempDir home;
    AdminSoapStub stub;
};

TEST_F(KeloLogTest, AuthenticatesThenSendsTheLevel) {
    struct Case {
        std::vector<std::string> args;
        std::string appName;
        std::string loggerName;
        std::string level;
    };
    const std::vector<Case> cases = {
        {{"lum_all", "-l", "log_debug"}, "---", "lum_all", "5"},
        {{"LUM_ALL", "-l", "LOG_INFO"}, "---", "lum_all", "3"},
        {{"lumSomething", "-l", "Log_Fatal"}, "---", "lumsomething", "0"},
        {{"ORK_ALL", "myapp", "-l", "LOG_ALL"}, "myapp", "ork_all", "7"},
        {{" tep_all ", " myapp ", "-l", "log_error"}, "myapp", "tep_all", "1"},
        {{"workload", "myapp", "-l", "LOG_WARN"}, "myapp", "workload", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.level);
        stub.answer("<kelo:lumAuthenticateResponse></kelo:lumAuthenticateResponse>");
        stub.answer("<kelo:lumSetLogLevelResponse></kelo:lumSetLogLevelResponse>");
        const size_t before = stub.requests().size();
        const ToolResult result = run(c.args);
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ(SENT, result.out);
        EXPECT_EQ("", result.err);
        const std::vector<testing_util::AdminStubRequest> requests = stub.requests();
        ASSERT_EQ(before + 2, requests.size());
        EXPECT_NE(std::string::npos, requests[before].body.find("kelo:lumAuthenticate")) << requests[before].body;
        const std::string body = requests[before + 1].body;
        EXPECT_NE(std::string::npos, body.find("kelo:lumSetLogLevel")) << body;
        EXPECT_EQ(c.appName, xmlElementText(body, "appName"));
        EXPECT_EQ(c.loggerName, xmlElementText(body, "loggerName"));
        EXPECT_EQ(c.level, xmlElementText(body, "logLevel"));
    }
}

TEST_F(KeloLogTest, RefusedCommandLinesSendNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string badLevel =
        " is not one of LOG_FATAL, LOG_ERROR, LOG_WARN, LOG_INFO, LOG_DEBUG and LOG_ALL.\n";
    const std::vector<Case> cases = {
        {{"-l", "log_info"}, "A logger name is missing.\n"},
        {{"ork_all", "a", "b", "-l", "log_info"}, "Too many arguments.\n"},
        {{"lum_all", "myapp", "-l", "log_info"}, "A director logger takes no application name.\n"},
        {{"ork_all", "-l", "log_info"}, "This logger needs an application name.\n"},
        {{"lum_all", "-l", "log_trace"}, "The log level log_trace" + badLevel},
        {{"tep_all", "myapp", "-l", "3"}, "The log level 3" + badLevel},
        {{"tep_all", "myapp", "-l", ""}, "The option -l needs a value.\n"},
        {{"tep_all", "myapp"}, "The log level " + badLevel},
        {{"workload", "all", "-l", "LOG_WARN"}, "The application name all is reserved.\n"},
        {{"lum_all", "-l", "log_info", "-s", "x"}, "Unknown option: -s\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const ToolResult result = run(c.args);
        EXPECT_EQ(1, result.status);
        EXPECT_EQ(c.err, result.err);
        EXPECT_EQ(USAGE, result.out);
    }
    EXPECT_TRUE(stub.requests().empty());
}

TEST_F(KeloLogTest, AFailedAuthenticationSendsNoLevel) {
    stub.fault("90104:The user name or the password is not accepted.");
    const ToolResult result = run({"lum_all", "-l", "log_debug"});
    EXPECT_EQ(50001 & 0xff, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_EQ("The director refused the request: The user name or the password is not accepted.\n", result.err);
    ASSERT_TRUE(stub.waitForRequests(1));
    EXPECT_EQ(1u, stub.requests().size());
}

}  // namespace
