// kelocontrol as a real process against the recording administration stub:
// the requests each command line sends, the command lines refused before
// any request, the exit status of lists with failed calls, and the
// confirmation before a disable.
#include "testing/AdminSoapStub.h"
#include "testing/FreePort.h"
#include "testing/TempDir.h"
#include "CLI_R/common/tests/ToolRun.h"

#include <gtest/gtest.h>

namespace {

using cli_test::ToolResult;
using testing_util::AdminStubRequest;
using testing_util::AdminSoapStub;
using testing_util::xmlElementText;

const int FAULT_STATUS = 50001 & 0xff;
const int CONNECT_STATUS = 50005 & 0xff;

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string empty(const std::string& operation) { return "<kelo:" + operation + "Response></kelo:" + operation + "Response>"; }

std::string appView(const std::string& name) {
    return "<kelo:lumViewAppResponse><appAttrVector><item><appName>" + name +
           "</appName><state>enabled</state></item></appAttrVector></kelo:lumViewAppResponse>";
}

class KeloControlTest : public ::testing::Test {
protected:
    ToolResult run(std::vector<std::string> args, const std::string& input = "", const std::string& lumUrl = "") {
        args.insert(args.end(), {"-u", "admin", "-x", "pw"});
        return cli_test::runTool(KELOCONTROL, args,
                                 {{"HOME", home.path()}, {"KELO_LUM_URL", lumUrl.empty() ? stub.hostPort() : lumUrl}},
                                 input, home.path());
    }
    // The requests since the given count.
    std::vector<AdminStubRequest> since(size_t before) const {
        std::vector<AdminStubRequest> all = stub.requests();
        return std::vector<AdminStubRequest>(all.begin() + static_cast<long>(before), all.end());
    }

    testing_util::TempDir home;
    AdminSoapStub stub;
};

TEST_F(KeloControlTest, EachCommandLineSendsItsRequests) {
    struct Sent {
        std::string operation;
        std::vector<std::pair<std::string, std::string>> fields;
    };
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> answers;
        std::vector<Sent> sent;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"session", "resume", "myapp:3,5"},
         {empty("lumResumeSession"), empty("lumResumeSession")},
         {{"lumResumeSession", {{"appName", "myapp"}, {"sessionId", "3"}, {"filter", ""}}},
          {"lumResumeSession", {{"appName", "myapp"}, {"sessionId", "5"}}}},
         "Resumed the specified session.\nResumed the specified session.\n"},
        {{"session", "kill", "myapp", "-t", "nightly", "-m", "bye"},
         {empty("lumTerminateSession")},
         {{"lumTerminateSession",
           {{"appName", "myapp"}, {"sessionId", "0"}, {"filter", "sessionTag=\"nightly\""}, {"comment", "bye"}}}},
         "Killed all sessions that match the session tag in the given application.\n"},
        {{"session", "suspend", "myapp:"},
         {empty("lumStopSession")},
         {{"lumStopSession", {{"appName", "myapp"}, {"sessionId", "0"}, {"filter", ""}, {"comment", ""}}}},
         "Suspended all sessions in the application.\n"},
        {{"SESSION", "Kill", "myapp"},
         {empty("lumTerminateSession")},
         {{"lumTerminateSession", {{"sessionId", "0"}}}},
         "Killed all sessions in the application.\n"},
        {{"session", "suspend", "myapp", "-t", "nightly"},
         {empty("lumStopSession")},
         {{"lumStopSession", {{"sessionId", "0"}, {"filter", "sessionTag=\"nightly\""}}}},
         "Suspended all sessions that match the session tag in the given application.\n"},
        {{"task", "kill", "myapp:7:12,13,14", "-m", "stop"},
         {"<kelo:lumTerminateTaskResponse><taskTerminateResultVector><item><taskTerminateResult>Task 12 killed."
          "</taskTerminateResult></item><item><taskTerminateResult>Task 13 unknown.</taskTerminateResult></item>"
          "</taskTerminateResultVector></kelo:lumTerminateTaskResponse>"},
         {{"lumTerminateTask", {{"appName", "myapp"}, {"sessionId", "7"}, {"filter", ""}, {"comment", "stop"}}}},
         "Task 12 killed.\nTask 13 unknown.\n"},
        {{"app", "disable", "all", "-f"},
         {appView("a"), empty("lumDisableApp")},
         {{"lumViewApp", {{"appName", ""}, {"consumerId", ""}, {"detail", "false"}}},
          {"lumDisableApp", {{"appName", ""}, {"saveWorkload", "false"}}}},
         "All enabled application disabled.\n"},
        {{"app", "disable", "myapp", "-f", "-s"},
         {appView("myapp"), empty("lumDisableApp")},
         {{"lumViewApp", {{"appName", "myapp"}}}, {"lumDisableApp", {{"appName", "myapp"}, {"saveWorkload", "true"}}}},
         "Application myapp disabled.\n"},
        {{"app", "enable", "myapp"},
         {empty("lumEnableApp")},
         {{"lumEnableApp", {{"appName", "myapp"}}}},
         "Application myapp enabled.\n"},
        // A view without records: nothing to disable, no question, no output.
        {{"app", "disable", "all"},
         {"<kelo:lumViewAppResponse></kelo:lumViewAppResponse>"},
         {{"lumViewApp", {{"appName", ""}}}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
        for (const std::string& answer : c.answers) stub.answer(answer);
        const size_t before = stub.requests().size();
        const ToolResult result = run(c.args);
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ(c.out, result.out);
        EXPECT_EQ("", result.err);
        const std::vector<AdminStubRequest> requests = since(before);
        ASSERT_EQ(c.sent.size(), requests.size());
        for (size_t i = 0; i < requests.size(); ++i) {
            EXPECT_NE(std::string::npos, requests[i].body.find("kelo:" + c.sent[i].operation + ">"))
                << requests[i].body;
            for (const auto& field : c.sent[i].fields)
                EXPECT_EQ(field.second, xmlElementText(requests[i].body, field.first)) << field.first;
        }
    }
    // The task ids of the kill, in order.
    const std::vector<AdminStubRequest> all = stub.requests();
    for (const AdminStubRequest& request : all) {
        if (request.body.find("lumTerminateTask>") == std::string::npos) continue;
        EXPECT_EQ(3u, count(request.body, "<taskId>"));
        const size_t first = request.body.find("<taskId>12</taskId>");
        const size_t second = request.body.find("<taskId>13</taskId>");
        const size_t third = request.body.find("<taskId>14</taskId>");
        EXPECT_TRUE(first < second && second < third) << request.body;
    }
}

TEST_F(KeloControlTest, RefusedCommandLinesSendNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string comment256(256, 'c');
    const std::vector<Case> cases = {
        {{"bogus"}, "The sub-command bogus is not known.\n"},
        {{"app", "enable", "ALL"}, "The application name ALL is reserved.\n"},
        {{"app", "disable", "myapp:1"}, "The object specification myapp:1 has the wrong number of parts.\n"},
        {{"app", "enable"}, "Too few arguments.\n"},
        {{"app", "enable", "a", "b"}, "Too many arguments.\n"},
        {{"app", "start", "a"}, "The sub-command app start is not known.\n"},
        {{"session", "kill", "myapp", "-m", comment256 + "c"}, "The comment is longer than 256 characters.\n"},
        {{"session", "kill", "myapp:0"}, "The session ID 0 is not a number from 1 to 4294967295.\n"},
        {{"session", "resume", "myapp:3,4294967296"}, "The session ID 4294967296 is not a number from 1 to 4294967295.\n"},
        {{"session", "resume", "myapp:3,x"}, "The session ID x is not a number from 1 to 4294967295.\n"},
        {{"session", "kill", "myapp:3", "-t", "nightly"}, "The option -t cannot be used with a session ID.\n"},
        {{"session", "kill", "all"}, "The application name all is reserved.\n"},
        {{"session", "kill", "a:1:2"}, "The object specification a:1:2 has the wrong number of parts.\n"},
        {{"task", "kill", "myapp:4"}, "The object specification myapp:4 has the wrong number of parts.\n"},
        {{"task", "kill", "myapp:1:0"}, "The task ID 0 is not a number from 1 to 4294967295.\n"},
        {{"task", "kill", "myapp:0:1"}, "The session ID 0 is not a number from 1 to 4294967295.\n"},
        {{"task", "kill", "myapp:1:2", "-m", comment256 + "c"}, "The comment is longer than 256 characters.\n"},
        {{"app", "enable", "-h"}, "Too many arguments.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
        const ToolResult result = run(c.args);
        EXPECT_EQ(1, result.status);
        EXPECT_EQ(c.err, result.err);
        EXPECT_NE(std::string::npos, result.out.find("Usage: kelocontrol")) << result.out;
    }
    EXPECT_TRUE(stub.requests().empty());
    // A comment of exactly 256 characters is sent.
    stub.answer(empty("lumTerminateSession"));
    const ToolResult accepted = run({"session", "kill", "myapp", "-m", comment256});
    EXPECT_EQ(0, accepted.status) << accepted.err;
    ASSERT_EQ(1u, stub.requests().size());
    EXPECT_EQ(comment256, xmlElementText(stub.requests()[0].body, "comment"));
}

TEST_F(KeloControlTest, HelpOfTheObjectWordShowsItsUsage) {
    const ToolResult result = run({"app", "-h"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ("Usage: kelocontrol app disable application_name|all [-s] [-f] [-u user_name] [-x password]\n"
              "       kelocontrol app enable applicaton_name [-u user_name] [-x password]\n"
              "       kelocontrol app [-h|-V]\n",
              result.out);
    EXPECT_TRUE(stub.requests().empty());
}

TEST_F(KeloControlTest, AFailedCallInAListEndsWithAFailureStatus) {
    // Session 3 fails: its fault is shown, 5 is still resumed, the run fails.
    stub.fault("25010:Session 3 is not suspended.");
    stub.answer(empty("lumResumeSession"));
    ToolResult result = run({"session", "resume", "myapp:3,5"});
    EXPECT_EQ(FAULT_STATUS, result.status);
    EXPECT_EQ("Session 3 is not suspended.\nResumed the specified session.\n", result.out);
    EXPECT_EQ("The director refused the request: Session 3 is not suspended.\n", result.err);
    ASSERT_EQ(2u, stub.requests().size());
    EXPECT_EQ("5", xmlElementText(stub.requests()[1].body, "sessionId"));

    // The last failure decides the message.
    stub.fault("25010:first");
    stub.fault("25010:second");
    result = run({"session", "kill", "myapp:1,2"});
    EXPECT_EQ(FAULT_STATUS, result.status);
    EXPECT_EQ("first\nsecond\n", result.out);
    EXPECT_EQ("The director refused the request: second\n", result.err);

    // A single call reports its fault through the framework only.
    stub.fault("25010:No such application.");
    result = run({"session", "suspend", "myapp"});
    EXPECT_EQ(FAULT_STATUS, result.status);
    EXPECT_EQ("", result.out);

    // A failed task kill is shown and fails the run.
    stub.fault("25011:Task 12 is done.");
    result = run({"task", "kill", "myapp:7:12"});
    EXPECT_EQ(FAULT_STATUS, result.status);
    EXPECT_EQ("Task 12 is done.\n", result.out);
    EXPECT_EQ("The director refused the request: Task 12 is done.\n", result.err);

    // A task the director did not terminate (an unknown one) has its
    // failure text among the answers: all are shown and the run fails.
    stub.answer("<kelo:lumTerminateTaskResponse><taskTerminateResultVector><item><taskTerminateResult>Task 12 "
                "killed.</taskTerminateResult></item><item><taskTerminateResult>Failed to terminate the tasks "
                "myapp:7:99. : Task 99 is not known.</taskTerminateResult></item></taskTerminateResultVector>"
                "</kelo:lumTerminateTaskResponse>");
    result = run({"task", "kill", "myapp:7:12,99"});
    EXPECT_EQ(FAULT_STATUS, result.status);
    EXPECT_EQ("Task 12 killed.\nFailed to terminate the tasks myapp:7:99. : Task 99 is not known.\n", result.out);
    EXPECT_EQ("The director refused the request: Failed to terminate the tasks myapp:7:99. : Task 99 is not known.\n",
              result.err);

    // A refused connection ends a list at once.
    const std::string refused = "127.0.0.1:" + std::to_string(testing_util::freeLoopbackPort());
    result = run({"session", "resume", "myapp:3,5"}, "", refused);
    EXPECT_EQ(CONNECT_STATUS, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_EQ("The director cannot be reached at http://" + refused + ".\n", result.err);
}

TEST_F(KeloControlTest, DisableAsksFirst) {
    struct Case {
        std::string input;
        bool disabled;
        size_t questions;
        bool unanswered;  // the input ends first: nothing done, status 1
    };
    const std::string question = "Are you sure to disable application myapp (Y/N)? ";
    const std::vector<Case> cases = {
        {"yes\nY\n", true, 2, false}, {"n\n", false, 1, false},   {"Y\n", true, 1, false},
        {"", false, 1, true},         {"maybe\n", false, 2, true}, {"maybe\nN\n", false, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        stub.answer(appView("myapp"));
        if (c.disabled) stub.answer(empty("lumDisableApp"));
        const size_t before = stub.requests().size();
        const ToolResult result = run({"app", "disable", "myapp"}, c.input);
        EXPECT_EQ(c.unanswered ? 1 : 0, result.status) << result.err;
        EXPECT_EQ(c.unanswered ? "The input ended before an answer (Y/N): nothing was done.\n" : "", result.err);
        std::string expected;
        for (size_t i = 0; i < c.questions; ++i) expected += question;
        if (c.unanswered) expected += "\n";
        if (c.disabled) expected += "Application myapp disabled.\n";
        EXPECT_EQ(expected, result.out);
        EXPECT_EQ(c.disabled ? 2u : 1u, since(before).size());
    }
    // With -s the question names the workload; an unknown name fails in the view, unasked.
    stub.answer(appView("myapp"));
    ToolResult result = run({"app", "disable", "myapp", "-s"}, "N\n");
    EXPECT_EQ("Are you sure to disable application myapp and save its workload (Y/N)? ", result.out);
    stub.fault("25003:Application nope is not registered.");
    result = run({"app", "disable", "nope"}, "Y\n");
    EXPECT_EQ(FAULT_STATUS, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_EQ("The director refused the request: Application nope is not registered.\n", result.err);
}

}  // namespace
