// keloview as a real process against the recording administration stub:
// the request each command line sends, the command lines refused before
// any request, and the printed views of fixed answers (golden files).
#include "testing/AdminSoapStub.h"
#include "testing/Regex.h"
#include "testing/TempDir.h"
#include "CLI_R/common/tests/ToolRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using cli_test::ToolResult;
using testing_util::AdminSoapStub;
using testing_util::xmlElementText;

std::string unescaped(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& entity : entities)
        for (std::string::size_type at = text.find(entity.first); at != std::string::npos;
             at = text.find(entity.first, at + 1))
            text.replace(at, std::string(entity.first).size(), entity.second);
    return text;
}

// The expected output kept in the golden folder. With KELO_UPDATE_GOLDEN
// set, the actual output is written there instead (review it before use).
std::string golden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(GOLDEN_DIR) + "/" + name;
    if (std::getenv("KELO_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << actual;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string emptyAnswer(const std::string& operation) {
    return "<kelo:" + operation + "Response></kelo:" + operation + "Response>";
}

const std::string APP_USAGE =
    "Usage: keloview app application_name [-l|-p] [-u user_name] [-x password]\n"
    "       keloview app [-c consumer_ID] [-s all|\"enabled|disabled\"] [-u user_name] [-x password]\n"
    "       keloview app [-h] [-V]\n";
const std::string SESSION_USAGE =
    "Usage: keloview session application_name:session_ID [-l] [-u user_name] [-x password]\n"
    "       keloview session application_name [-s all|\"open|closed|suspended|aborted\"] [-t session_tag] "
    "[-U submit_user] [-n counter] [-u user_name] [-x password]\n"
    "       keloview session [-h|-V]\n";
const std::string TASK_USAGE =
    "Usage: keloview task application_name:session_ID:task_ID [-l] [-u user_name] [-x password]\n"
    "       keloview task appliation_name:session_ID [-s \"pending|running|done|error|canceled\"] [-t task_tag] "
    "[-n counter] [-u user_name] [-x password]\n"
    "       keloview task [-h|-V]\n";
const std::string TOP_USAGE =
    "Usage: keloview subcommand [options]\n       keloview -h\n       keloview -V\n       keloview subcommand -h\n"
    "       where 'subcommand' is:\n\n       app         View KELO applications\n"
    "       session     View KELO sessions\n       task        View KELO tasks\n\n"
    "       For information on command options, enter keloview app|session|task -h\n\n";

class KeloViewTest : public ::testing::Test {
protected:
    ToolResult run(std::vector<std::string> args, const std::string& noSort = cli_test::UNSET) {
        // The top level takes no log-on options: keloview alone stays alone.
        if (!args.empty()) args.insert(args.end(), {"-u", "admin", "-x", "pw"});
        return cli_test::runTool(KELOVIEW, args,
                                 {{"HOME", home.path()}, {"KELO_LUM_URL", stub.hostPort()}, {"TZ", "UTC"},
                                  {"VOR_NO_SORT", noSort}},
                                 "", home.path());
    }

    testing_util::TempDir home;
    AdminSoapStub stub;
};

TEST_F(KeloViewTest, EachCommandLineSendsItsRequest) {
    struct Case {
        std::vector<std::string> args;
        std::string operation;
        std::string filter;
        std::string maxCap;  // "" for the application view, which has none
        std::string sessionId;
        std::string taskId;
        std::string out;  // the line for an empty answer
    };
    const std::vector<Case> cases = {
        {{"session", "myapp"}, "lumViewSession", "(state=\"open\")", "-1", "0", "", "No open session found.\n"},
        {{"session", "myapp", "-s", "all", "-U", "u1"}, "lumViewSession", "userName=\"u1\"", "-1", "0", "",
         "No session found in the given states.\n"},
        {{"session", "myapp", "-s", "open|sus", "-t", "t1"}, "lumViewSession",
         "(state=\"open\" OR state=\"suspended\") AND sessionTag=\"t1\"", "-1", "0", "",
         "No session found in the given states.\n"},
        {{"session", "myapp", "-s", "open||closed"}, "lumViewSession", "(state=\"open\" OR state=\"closed\")", "-1",
         "0", "", "No session found in the given states.\n"},
        // The second part, " op", has three characters before it is trimmed.
        {{"session", "myapp", "-s", "closed| op"}, "lumViewSession", "(state=\"closed\" OR state=\"open\")", "-1", "0",
         "", "No session found in the given states.\n"},
        {{"session", "myapp::7"}, "lumViewSession", "", "-1", "7", "",
         "Session 7 of application myapp was not found.\n"},
        {{"session", "myapp", "-n", "4294967295"}, "lumViewSession", "(state=\"open\")", "-1", "0", "",
         "No open session found.\n"},
        {{"session", "myapp", "-n", "2147483648"}, "lumViewSession", "(state=\"open\")", "-2147483648", "0", "",
         "No open session found.\n"},
        {{"session", "myapp", "-n", "25"}, "lumViewSession", "(state=\"open\")", "25", "0", "",
         "No open session found.\n"},
        {{"task", "myapp:3"}, "lumViewTask", "(state=\"running\")", "-1", "3", "0", "No running task found.\n"},
        {{"task", "myapp:3", "-t", "T"}, "lumViewTask", "(state=\"running\") AND taskTag=\"T\"", "-1", "3", "0",
         "No running task with the given tag found.\n"},
        {{"task", "myapp:3", "-s", "cancl", "-t", "T"}, "lumViewTask", "state=\"canceled\" AND taskTag=\"T\"", "-1",
         "3", "0", "No task with the given tag found in the given state.\n"},
        {{"task", "myapp:3", "-s", "cancel|", "-n", "9"}, "lumViewTask", "state=\"canceled\"", "9", "3", "0",
         "No task found in the given state.\n"},
        {{"task", "myapp:3:4"}, "lumViewTask", "", "-1", "3", "4",
         "Task 4 of session 3 of application myapp was not found.\n"},
        {{"app", "-s", "ena|dis"}, "lumViewApp", "(state=\"enabled\" OR state=\"disabled\")", "", "", "",
         "No application found.\n"},
        {{"app", "-s", "all|enabled"}, "lumViewApp", "", "", "", "", "No application found.\n"},
        {{"app", "-s", "|"}, "lumViewApp", "", "", "", "", "No application found.\n"},
        {{"APP", "-s", "DIS"}, "lumViewApp", "state=\"disabled\"", "", "", "", "No application found.\n"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& arg : c.args) line += arg + " ";
        SCOPED_TRACE(line);
        stub.answer(emptyAnswer(c.operation));
        const size_t before = stub.requests().size();
        const ToolResult result = run(c.args);
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ("", result.err);
        EXPECT_EQ(c.out, result.out);
        ASSERT_EQ(before + 1, stub.requests().size());
        const std::string body = stub.requests().back().body;
        EXPECT_NE(std::string::npos, body.find("kelo:" + c.operation + ">")) << body;
        EXPECT_EQ(c.filter, unescaped(xmlElementText(body, "filter")));
        EXPECT_EQ(c.maxCap, xmlElementText(body, "maxCap"));
        EXPECT_EQ(c.sessionId, xmlElementText(body, "sessionId"));
        EXPECT_EQ(c.taskId, xmlElementText(body, "taskId"));
    }
}

TEST_F(KeloViewTest, RefusedCommandLinesSendNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
        std::string usage;
    };
    const std::string counter = " is not a number from 1 to 4294967295.\n";
    const std::vector<Case> cases = {
        {{}, "A sub-command is required.\n", TOP_USAGE},
        {{"frob"}, "The sub-command frob is not known.\n", TOP_USAGE},
        {{"apps"}, "The sub-command apps is not known.\n", TOP_USAGE},
        {{"app", "x", "-h"}, "Too many arguments.\n", TOP_USAGE},
        {{"app", "myapp", "extra"}, "Too many arguments.\n", APP_USAGE},
        {{"session", "myapp", "-n", "0"}, "The counter 0" + counter, SESSION_USAGE},
        {{"session", "myapp", "-n", "-5"}, "The counter -5" + counter, SESSION_USAGE},
        {{"session", "myapp", "-n", "12x"}, "The counter 12x" + counter, SESSION_USAGE},
        {{"task", "myapp:3", "-n", "4294967296"}, "The counter 4294967296" + counter, TASK_USAGE},
        {{"session", "myapp:0"}, "The session ID 0 is not a number from 1 to 4294967295.\n", SESSION_USAGE},
        {{"session", "myapp:4294967296"}, "The session ID 4294967296 is not a number from 1 to 4294967295.\n",
         SESSION_USAGE},
        {{"session", "myapp:"}, "The session ID  is not a number from 1 to 4294967295.\n", SESSION_USAGE},
        {{"task", "myapp:3:x"}, "The task ID x is not a number from 1 to 4294967295.\n", TASK_USAGE},
        {{"session", "myapp:3", "-s", "open"}, "The option -s cannot be used with a session ID.\n", SESSION_USAGE},
        {{"session", "myapp:3", "-t", "t"}, "The option -t cannot be used with a session ID.\n", SESSION_USAGE},
        {{"session", "myapp:3", "-U", "u"}, "The option -U cannot be used with a session ID.\n", SESSION_USAGE},
        {{"session", "myapp:3", "-n", "5"}, "The option -n cannot be used with a session ID.\n", SESSION_USAGE},
        {{"session", "myapp", "-l"}, "The option -l needs a session ID.\n", SESSION_USAGE},
        {{"session", "myapp", "-s", "op"}, "Unknown session state: op\n", SESSION_USAGE},
        {{"session", "myapp", "-s", "|"}, "The state list | names no state.\n", SESSION_USAGE},
        {{"session", "myapp", "-s", "  "}, "The option -s needs a value.\n", SESSION_USAGE},
        {{"session", "ALL"}, "The application name ALL is reserved.\n", SESSION_USAGE},
        {{"session"}, "The object specification is empty.\n", SESSION_USAGE},
        {{"task", "myapp:3:4", "-t", "x"}, "The option -t cannot be used with a task ID.\n", TASK_USAGE},
        {{"task", "myapp:3:4", "-n", "2"}, "The option -n cannot be used with a task ID.\n", TASK_USAGE},
        {{"task", "myapp:3:4", "-s", "done"}, "The option -s cannot be used with a task ID.\n", TASK_USAGE},
        {{"task", "myapp:3", "-l"}, "The option -l needs a task ID.\n", TASK_USAGE},
        {{"task", "myapp"}, "The object myapp has the wrong number of parts.\n", TASK_USAGE},
        {{"task", "myapp:3", "-s", "done|error"}, "The state list done|error must name exactly one state other than all.\n",
         TASK_USAGE},
        {{"task", "myapp:3", "-s", "all"}, "The state list all must name exactly one state other than all.\n",
         TASK_USAGE},
        {{"task", "myapp:3", "-s", "finished"}, "Unknown task state: finished\n", TASK_USAGE},
        {{"app", "myapp:"}, "The object myapp: has the wrong number of parts.\n", APP_USAGE},
        {{"app", "myapp", "-c", "c1"}, "The option -c cannot be used with an application name.\n", APP_USAGE},
        {{"app", "myapp", "-s", "ena"}, "The option -s cannot be used with an application name.\n", APP_USAGE},
        {{"app", "myapp", "-l", "-p"}, "The options -l and -p cannot be used together.\n", APP_USAGE},
        {{"app", "-l"}, "The option -l needs an application name.\n", APP_USAGE},
        {{"app", "-p"}, "The option -p needs an application name.\n", APP_USAGE},
        {{"app", "-s", "en"}, "Unknown application state: en\n", APP_USAGE},
        {{"app", "-s", "enabledx"}, "Unknown application state: enabledx\n", APP_USAGE},
        {{"app", "-s", "ena", "-l"}, "The options -s and -l cannot be used together.\n", APP_USAGE},
        {{"app", "-t", "x"}, "Unknown option: -t\n", APP_USAGE},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& arg : c.args) line += arg + " ";
        SCOPED_TRACE(line);
        const ToolResult result = run(c.args);
        EXPECT_EQ(1, result.status);
        EXPECT_EQ(c.err, result.err);
        EXPECT_EQ(c.usage, result.out);
    }
    EXPECT_TRUE(stub.requests().empty());
}

TEST_F(KeloViewTest, HelpPrintsTheUsageOfTheLevelAsked) {
    const ToolResult sub = run({"SESSION", "-h"});
    EXPECT_EQ(0, sub.status);
    EXPECT_EQ(SESSION_USAGE, sub.out);
    const ToolResult top = cli_test::runTool(KELOVIEW, {"-h"}, {{"HOME", home.path()}});
    EXPECT_EQ(0, top.status);
    EXPECT_EQ(TOP_USAGE, top.out);
    EXPECT_TRUE(stub.requests().empty());
}

TEST_F(KeloViewTest, ASessionTagTheValidatorRefusesEndsTheRunWithoutUsage) {
    const ToolResult result = run({"session", "myapp", "-t", std::string(129, 't')});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_NE(std::string::npos, result.err.find("sessionTag")) << result.err;
    EXPECT_TRUE(stub.requests().empty());
}

std::string appRecord(const std::string& name, const std::string& state, const std::string& host, int pid,
                      const std::string& consumer) {
    return "<item><appName>" + name + "</appName><state>" + state + "</state><orkHost>" + host + "</orkHost><orkPid>" +
           std::to_string(pid) + "</orkPid><consumer>" + consumer + "</consumer></item>";
}

std::string sessionRecord(int id, const std::string& state, int done, int created) {
    return "<item><sessionId>" + std::to_string(id) + "</sessionId><state>" + state +
           "</state><priority>10</priority><pendTasks>4</pendTasks><runTasks>3</runTasks><doneTasks>" +
           std::to_string(done) + "</doneTasks><errTasks>1</errTasks><cancelTasks>0</cancelTasks><createTime>" +
           std::to_string(created) + "</createTime><numInstances>2</numInstances><appName>myapp</appName></item>";
}

std::string taskRecord(int id, const std::string& state, const std::string& host, int submitted, int started) {
    return "<item><taskId>" + std::to_string(id) + "</taskId><state>" + state + "</state><submitTime>" +
           std::to_string(submitted) + "</submitTime><startTime>" + std::to_string(started) +
           "</startTime><endTime>0</endTime><runHost>" + host + "</runHost><rerunCount>" + std::to_string(id % 3) +
           "</rerunCount></item>";
}

TEST_F(KeloViewTest, TablesMatchTheirGoldenFilesSortedAndInAnswerOrder) {
    // Answers whose order differs from the sorted one.
    const std::string apps =
        "<kelo:lumViewAppResponse><appAttrVector>" + appRecord("zeta", "upgrading", "h", 5, "/c") +
        appRecord("beta", "disabled", "host-name-twenty-chr", 77, "/consumer/of/eighteen") +
        appRecord("Alpha", "enabled", "ghost", 0, "/c") +
        appRecord("abcdefghijklmnopqrstuvwxyz01234", "enabled", "h1", 1234, "/c1") +
        "</appAttrVector></kelo:lumViewAppResponse>";
    const std::string sessions = "<kelo:lumViewSessionResponse><sessionAttrVector>" +
                                 sessionRecord(12, "closed", 5, 1700000000) + sessionRecord(7, "open", 123456789, 0) +
                                 sessionRecord(5, "weird", 2, 1700000100) + sessionRecord(3, "Open", 0, 1700000200) +
                                 "</sessionAttrVector></kelo:lumViewSessionResponse>";
    const std::string tasks = "<kelo:lumViewTaskResponse><taskAttrVector>" +
                              taskRecord(9, "done", "h1;h2", 1700000000, 1700000001) +
                              taskRecord(4, "canceled", "hostname-long;x", 1700000000, 0) +
                              taskRecord(2, "running", "h3", 1700000002, 1700000003) +
                              taskRecord(3, "cancelled", "h4", 1700000000, 0) +
                              taskRecord(1, "error", "h5", 1700000000, 1700000004) +
                              "</taskAttrVector></kelo:lumViewTaskResponse>";
    struct Case {
        std::vector<std::string> args;
        std::string answer;
        std::string goldenSorted;
        std::string goldenAnswerOrder;
    };
    const std::vector<Case> cases = {
        {{"app"}, apps, "app_table_sorted.txt", "app_table_unsorted.txt"},
        {{"session", "myapp"}, sessions, "session_table_sorted.txt", "session_table_unsorted.txt"},
        {{"task", "myapp:3"}, tasks, "task_table_sorted.txt", "task_table_unsorted.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.goldenSorted);
        stub.answer(c.answer);
        const ToolResult sorted = run(c.args);
        EXPECT_EQ(0, sorted.status) << sorted.err;
        EXPECT_EQ(golden(c.goldenSorted, sorted.out), sorted.out);
        stub.answer(c.answer);
        const ToolResult answerOrder = run(c.args, "");
        EXPECT_EQ(0, answerOrder.status) << answerOrder.err;
        EXPECT_EQ(golden(c.goldenAnswerOrder, answerOrder.out), answerOrder.out);
    }
}

TEST_F(KeloViewTest, LongListingsMatchTheirGoldenFiles) {
    const std::string app =
        "<kelo:lumViewAppResponse><appAttrVector><item><appName>calc</appName><state>enabled</state>"
        "<orkHost>node1</orkHost><orkPid>4321</orkPid><orkStartTime>1700000000</orkStartTime><consumer>/calc</consumer>"
        "<orkVersion>4.0</orkVersion><detail><openSession>2</openSession><suspendSession>1</suspendSession>"
        "<abortSession>0</abortSession><lastSessionAbortTime>0</lastSessionAbortTime><closeSession>9</closeSession>"
        "<totalRunningTask>3</totalRunningTask><totalPendingTask>4</totalPendingTask><totalDoneTask>100</totalDoneTask>"
        "<totalErrorTask>2</totalErrorTask><lastTaskErrorTime>1700000500</lastTaskErrorTime>"
        "<hostPidPairs>hostA|120;hostB|344;hostC|none or not registered;hostD|instance manager lost;</hostPidPairs></detail></item></appAttrVector></kelo:lumViewAppResponse>";
    const std::string session =
        "<kelo:lumViewSessionResponse><sessionAttrVector><item><sessionId>3</sessionId><state>suspended</state>"
        "<priority>-1</priority><pendTasks>1</pendTasks><runTasks>2</runTasks><doneTasks>3</doneTasks>"
        "<errTasks>4</errTasks><cancelTasks>5</cancelTasks><createTime>1700000000</createTime>"
        "<numInstances>2</numInstances><sessionName>batch</sessionName><appName>myapp</appName>"
        "<userName>u1</userName><failIfTaskFail>true</failIfTaskFail><recoverable>false</recoverable>"
        "<sessionTag>t1</sessionTag><commonDataSize>4294968320</commonDataSize>"
        "<hostPidPairs>h1|1;broken;h2|2;rest</hostPidPairs></item></sessionAttrVector></kelo:lumViewSessionResponse>";
    const std::string task =
        "<kelo:lumViewTaskResponse><taskAttrVector><item><taskId>4</taskId><state>CANCELLED</state>"
        "<submitTime>1700000000</submitTime><submitTimeUsec>123456</submitTimeUsec><startTime>0</startTime>"
        "<endTime>1700000009</endTime><endTimeUsec>5000</endTimeUsec><runHost>h1;h2</runHost><siPid>-1</siPid>"
        "<inputMsgSize>2048</inputMsgSize><outputMsgSize>1</outputMsgSize><rerunCount>1</rerunCount>"
        "<taskTag>T</taskTag><lastFailureReason></lastFailureReason></item></taskAttrVector></kelo:lumViewTaskResponse>";
    struct Case {
        std::vector<std::string> args;
        std::string answer;
        std::string golden;
    };
    const std::vector<Case> cases = {
        {{"app", "calc", "-l"}, app, "app_long.txt"},
        {{"session", "myapp:3", "-l"}, session, "session_long.txt"},
        {{"task", "myapp:3:4", "-l"}, task, "task_long.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        stub.answer(c.answer);
        const ToolResult result = run(c.args);
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ(golden(c.golden, result.out), result.out);
    }
    EXPECT_EQ("true", xmlElementText(stub.requests().front().body, "detail"));
}

// The application's last error shows its time, then what it said when the
// session manager knew; without a time there is no error to name.
TEST_F(KeloViewTest, TheLastTaskErrorShowsItsTextAfterItsTime) {
    auto answer = [](const std::string& time, const std::string& error) {
        return "<kelo:lumViewAppResponse><appAttrVector><item><appName>calc</appName><state>enabled</state>"
               "<orkPid>4321</orkPid><detail><lastTaskErrorTime>" + time + "</lastTaskErrorTime>" + error +
               "</detail></item></appAttrVector></kelo:lumViewAppResponse>";
    };
    const std::string error = "<lastTaskError>ServiceStartFailed: the log-on was refused</lastTaskError>";
    struct Case {
        const char* name;
        std::string answer;
        std::string line;
    };
    const Case cases[] = {
        {"a time and a text", answer("1700000500", error),
         "Last task error: +[A-Z][a-z]{2} [ 0-9]{2} [0-9:]{8} ServiceStartFailed: the log-on was refused\n"},
        {"a time alone", answer("1700000500", ""), "Last task error: +[A-Z][a-z]{2} [ 0-9]{2} [0-9:]{8} \n"},
        {"no time", answer("0", error), "Last task error: +-\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stub.answer(c.answer);
        const ToolResult result = run({"app", "calc", "-l"});
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_TRUE(testing_util::regexSearch(result.out, testing_util::Regex(c.line))) << result.out;
    }
}

TEST_F(KeloViewTest, ProfileListingDropsTheVersionSections) {
    struct Case {
        std::string profile;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"<App><x/></App>", "<App><x/></App>\n"},
        {"<App><Version>1.2</Version><x/></App>", "<App><x/></App>\n"},
        {"<App>\n<PackageVersion a=\"1\"/>\n<y/>\n<PackageVersion a=\"2\"/>\n<x/></App>", "<App>\n<x/></App>\n"},
        {"<App><PackageVersion a=\"1\">p</PackageVersion>\n<x/></App>", "<App><x/></App>\n"},
        {"<App><Version>1.2<x/></App>", "!!! Application profile is damaged.\n<App><Version>1.2<x/></App>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        // The director keeps the profile with its closing NUL.
        const std::string bytes = c.profile + std::string(1, '\0');
        static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string base64;
        for (size_t i = 0; i < bytes.size(); i += 3) {
            const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                               (i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0) |
                               (i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0);
            base64 += ALPHABET[(n >> 18) & 63];
            base64 += ALPHABET[(n >> 12) & 63];
            base64 += i + 1 < bytes.size() ? ALPHABET[(n >> 6) & 63] : '=';
            base64 += i + 2 < bytes.size() ? ALPHABET[n & 63] : '=';
        }
        stub.answer("<kelo:lumViewAppResponse><appAttrVector><item><appName>calc</appName><profileData>" + base64 +
                    "</profileData></item></appAttrVector></kelo:lumViewAppResponse>");
        const ToolResult result = run({"app", "calc", "-p"});
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ(c.out, result.out);
    }
    stub.answer("<kelo:lumViewAppResponse><appAttrVector><item><appName>calc</appName></item></appAttrVector>"
                "</kelo:lumViewAppResponse>");
    const ToolResult missing = run({"app", "calc", "-p"});
    EXPECT_EQ(0, missing.status);
    EXPECT_EQ("", missing.out);
    EXPECT_EQ("Failed to get the application profile of calc.\n", missing.err);
}

TEST_F(KeloViewTest, ADirectorFaultIsReportedWithNothingPrintedBefore) {
    stub.fault("25002:The application myapp is not registered.");
    const ToolResult result = run({"session", "myapp"});
    EXPECT_EQ(50001 & 0xff, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_EQ("The director refused the request: The application myapp is not registered.\n", result.err);
}

}  // namespace
