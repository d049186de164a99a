// keloclose as a real process against the fake orchestration library and
// the recording administration stub: what is answered before any security
// or network step, how the endpoint is found, what the request carries,
// how faults and failed connections end the run, and what the log holds.
#include "interfaces/adminsoap/AdminNamespace.h"
#include "testing/AdminSoapStub.h"
#include "testing/FakeRud.h"
#include "testing/FreePort.h"
#include "CLI_R/common/tests/SavedCredential.h"
#include "testing/TempDir.h"
#include "CLI_R/common/tests/ToolRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <memory>

namespace {

using cli_test::ToolResult;
using testing_util::AdminSoapStub;
using testing_util::xmlElementText;

const std::string USAGE = "Usage: keloclose [-h|-V]\n       keloclose [-f] [-u user_name] [-x password]\n\n";
const std::string SHUT_DOWN_ANSWER = "<kelo:lumShutDownResponse></kelo:lumShutDownResponse>";
const std::string PASSWORD = "Secr3tPw";

class KeloCloseTest : public ::testing::Test {
protected:
    ToolResult run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) {
        env.emplace("HOME", home.path());
        env.emplace("ANKCC_FILE", home.file("secankcc"));
        env.emplace("KELO_LUM_URL", stub.hostPort());
        return cli_test::runTool(KELOCLOSE, args, env, "", work.path());
    }

    testing_util::TempDir home;
    testing_util::TempDir work;
    testing_util::TempDir stack;
    testing_util::FakeRud rud;
    AdminSoapStub stub;
};

TEST_F(KeloCloseTest, AnswersAndUsageErrorsComeBeforeAnySecurityOrNetworkStep) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;  // "" for the banner: checked apart
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"-h"}, 0, USAGE, ""},
        {{"-V"}, 0, "", ""},
        {{"-q"}, 1, USAGE, "Unknown option: -q\n"},
        {{"now"}, 1, USAGE, "Too many arguments.\n"},
        {{"-f", "now"}, 1, USAGE, "The option -f takes no value.\n"},
        {{"-h", "-V"}, 1, USAGE, "The options -h and -V cannot be used together.\n"},
        {{"-u"}, 1, USAGE, "The option -u needs a value.\n"},
        {{"-ff"}, 1, USAGE, "The option -f is given more than once.\n"},
        // An unknown option after -h is reported first: the check runs in letter order.
        {{"-h", "-Z", "x.properties"}, 1, USAGE, "Unknown option: -Z\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const ToolResult result = run(c.args);
        EXPECT_EQ(c.status, result.status);
        EXPECT_EQ(c.err, result.err);
        if (!c.out.empty()) {
            EXPECT_EQ(c.out, result.out);
        }
    }
    const ToolResult version = run({"-V"});
    EXPECT_TRUE(version.out.rfind("Voralis 4.0.0.", 0) == 0) << version.out;
    EXPECT_NE(std::string::npos, version.out.find("\nCopyright")) << version.out;
    // Neither the orchestration library nor the director was asked anything
    // (a run that asks leaves its calls in the trace: see the endpoint test).
    EXPECT_TRUE(rud.calls().empty());
    EXPECT_TRUE(stub.requests().empty());
}

TEST_F(KeloCloseTest, ShutDownRequestCarriesForceAndATokenButNoPassword) {
    // A log configuration at ALL in the working folder, as a user would write it.
    const std::string logFile = work.file("cli.log");
    std::ofstream(work.file("cli.log4j.properties"))
        << "log4j.rootLogger=ALL, F\nlog4j.appender.F=org.apache.log4j.FileAppender\nlog4j.appender.F.File="
        << logFile << "\nlog4j.appender.F.layout=org.apache.log4j.PatternLayout\n"
        << "log4j.appender.F.layout.ConversionPattern=%p %c %m%n\n";
    for (bool force : {true, false}) {
        SCOPED_TRACE(force);
        stub.answer(SHUT_DOWN_ANSWER);
        std::vector<std::string> args = {"-u", "admin", "-x", PASSWORD};
        if (force) args.insert(args.begin(), "-f");
        const ToolResult result = run(args);
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ("KELO closed.\n", result.out);
        EXPECT_EQ("", result.err);
    }
    ASSERT_TRUE(stub.waitForRequests(2));
    const auto requests = stub.requests();
    EXPECT_EQ("true", xmlElementText(requests[0].body, "force"));
    EXPECT_EQ("false", xmlElementText(requests[1].body, "force"));
    for (const auto& request : requests) {
        EXPECT_NE(std::string::npos, request.head.find("POST / HTTP/1.1")) << request.head;
        EXPECT_NE(std::string::npos, request.head.find("Connection: keep-alive")) << request.head;
        EXPECT_NE(std::string::npos, request.body.find("xmlns:kelo=\"" + std::string(adminsoap::NAMESPACE_BASE) + "/v3\""));
        EXPECT_NE(std::string::npos, request.body.find("<kelo:lumShutDown")) << request.body;
        const std::string token = xmlElementText(request.body, "userNameToken");
        EXPECT_FALSE(token.empty()) << request.body;
        EXPECT_NE(std::string::npos, token.find("Username&gt;admin&lt;/Username")) << token;
        EXPECT_EQ(std::string::npos, request.body.find(PASSWORD));
        EXPECT_EQ(std::string::npos, request.head.find(PASSWORD));
    }
    std::ifstream in(logFile);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, log.find("parsed options:")) << log;
    EXPECT_NE(std::string::npos, log.find("****")) << log;
    EXPECT_EQ(std::string::npos, log.find(PASSWORD)) << log;
}

TEST_F(KeloCloseTest, EndpointComesFromTheOrchestrationLayerThenTheEnvironment) {
    AdminSoapStub located;
    const std::string refused = "127.0.0.1:" + std::to_string(testing_util::freeLoopbackPort());
    struct Case {
        const char* what;
        bool locate;
        std::string url;  // KELO_LUM_URL, or UNSET
        int status;       // as the caller sees it
        AdminSoapStub* reached;
        std::string err;
        std::string keloHome = "";  // "": a stack folder whose resource file reads; or a folder, or UNSET
    };
    ::mkdir(stack.file("conf").c_str(), 0700);
    testing_util::writeFile(stack.file("conf/rud_resource.conf"), "AGENT:1:localhost:1:1:Linux64:1.0\n");
    const std::string noAddress =
        "The director cannot be located: the orchestration layer knows no administration address and "
        "KELO_LUM_URL is not set.";
    const std::vector<Case> cases = {
        {"located address wins", true, stub.hostPort(), 0, &located, ""},
        {"environment alone", false, stub.hostPort(), 0, &stub, ""},
        {"neither", false, cli_test::UNSET, 50134 & 0xff, nullptr, noAddress + "\n"},
        // One line says what is missing and how to set it.
        {"neither, KELO_HOME unset", false, cli_test::UNSET, 50134 & 0xff, nullptr,
         noAddress + " KELO_HOME is not set: set it to the stack folder (the one whose conf/rud_resource.conf lists "
                     "the stack).\n",
         cli_test::UNSET},
        {"neither, no resource file", false, cli_test::UNSET, 50134 & 0xff, nullptr,
         noAddress + " The resource file " + work.path() + "/conf/rud_resource.conf cannot be read (No such file or "
                     "directory): set KELO_HOME to the stack folder.\n",
         work.path()},
        {"refused port", false, refused, 50005 & 0xff, nullptr,
         "The director cannot be reached at http://" + refused + ".\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_util::FakeRud script;
        if (c.locate) script.script("answer rud_locate 1 0 text=" + located.hostPort());
        const size_t before = c.reached ? c.reached->requests().size() : 0;
        if (c.reached) c.reached->answer(SHUT_DOWN_ANSWER);
        const ToolResult result = run({"-u", "admin", "-x", PASSWORD}, {{"KELO_LUM_URL", c.url}, {"KELO_HOME", c.keloHome.empty() ? stack.path() : c.keloHome}});
        EXPECT_EQ(c.status, result.status) << result.err;
        EXPECT_EQ(c.err, result.err);
        if (c.reached) {
            EXPECT_EQ(before + 1, c.reached->requests().size());
        }
        const auto locates = script.calls("rud_locate");
        ASSERT_EQ(1u, locates.size());
        // A missing endpoint ends the process with the handle still open.
        EXPECT_EQ(c.status == (50134 & 0xff) ? 0u : 1u, script.calls("rud_close").size());
    }
    EXPECT_EQ(1u, located.requests().size());
    EXPECT_EQ(1u, stub.requests().size());
}

TEST_F(KeloCloseTest, CredentialTheDirectorRefusesIsReportedAsTheSecurityError) {
    // The director's faults carry a credential in the header; status byte 2
    // is a refusal the security client reports as its own error.
    stub.fault("12:refused", "", "<wsse:Security><userNameToken></userNameToken><credential>2</credential></wsse:Security>");
    const ToolResult result = run({"-u", "admin", "-x", PASSWORD});
    EXPECT_EQ(0x15fa1 & 0xff, result.status);
    EXPECT_EQ("The credential is invalid, belongs to another user or has expired.\n", result.err);
}

TEST_F(KeloCloseTest, LoggingFromTheZOptionThenItIsAnUnknownOption) {
    const std::string logFile = work.file("z.log");
    std::ofstream(work.file("z.properties"))
        << "log4j.rootLogger=ALL, F\nlog4j.appender.F=org.apache.log4j.FileAppender\nlog4j.appender.F.File="
        << logFile << "\nlog4j.appender.F.layout=org.apache.log4j.PatternLayout\n"
        << "log4j.appender.F.layout.ConversionPattern=%m%n\n";
    const ToolResult result = run({"-Z", "z.properties", "-x", PASSWORD});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("Unknown option: -Z\n", result.err);
    EXPECT_EQ(USAGE, result.out);
    std::ifstream in(logFile);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, log.find("for option Z:\nz.properties\n")) << log;
    EXPECT_NE(std::string::npos, log.find("for option x:\n****\n")) << log;
    EXPECT_EQ(std::string::npos, log.find(PASSWORD)) << log;
    EXPECT_TRUE(stub.requests().empty());
}

TEST_F(KeloCloseTest, SavedCredentialIsUsedOnlyWithoutLogonOptions) {
    // carol's credential as kelologon saves it.
    ASSERT_TRUE(cli_test::saveCredential("carol", "carol-pw", home.file("secankcc")));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string user;  // named in the token
        std::string out;
    };
    const std::vector<Case> cases = {
        {{}, 0, "carol", "KELO closed.\n"},
        {{"-u", "admin", "-x", PASSWORD}, 0, "admin", "KELO closed.\n"},
        // A user name alone leaves the saved credential out: the password is
        // asked for, and standard input here is no terminal.
        {{"-u", "admin"}, 1, "", "Can't get console mode\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no options" : c.args.front() + " " + std::to_string(c.args.size()));
        const size_t before = stub.requests().size();
        if (c.status == 0) stub.answer(SHUT_DOWN_ANSWER);
        const ToolResult result = run(c.args);
        EXPECT_EQ(c.status, result.status) << result.err;
        EXPECT_EQ(c.out, result.out);
        if (c.user.empty()) {
            EXPECT_EQ(before, stub.requests().size());
            continue;
        }
        ASSERT_EQ(before + 1, stub.requests().size());
        EXPECT_NE(std::string::npos, xmlElementText(stub.requests().back().body, "userNameToken")
                                         .find("Username&gt;" + c.user + "&lt;/Username"));
    }
}

TEST_F(KeloCloseTest, FaultsEndTheRunWithTheirText) {
    struct Case {
        std::string faultString, detail, err;
    };
    const std::vector<Case> cases = {
        {"12:x", "d", "The director refused the request: x : d\n"},
        {"25002:The application is locked.", "", "The director refused the request: The application is locked.\n"},
        {"no colon here", "", "The director refused the request: no colon here\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faultString);
        stub.fault(c.faultString, c.detail);
        const ToolResult result = run({"-u", "admin", "-x", PASSWORD});
        EXPECT_EQ(50001 & 0xff, result.status);
        EXPECT_EQ(c.err, result.err);
        EXPECT_EQ("", result.out);
    }
}

}  // namespace
