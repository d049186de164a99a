// keloreg as a real process against the recording administration stub: the
// operands and profile checks that end the run before any connection, the
// profile as sent, the two success messages, the upgrade question, and the
// log-on prompts on the terminal.
#include "testing/AdminSoapStub.h"
#include "testing/Eventually.h"
#include "testing/ExecImage.h"
#include "testing/TempDir.h"
#include "CLI_R/common/tests/ToolRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace {

using cli_test::ToolResult;
using testing_util::AdminSoapStub;
using testing_util::xmlElementText;

const std::string USAGE =
    "Usage: keloreg [-h|-V]\n       keloreg application_profile_file [-f] [-u user_name] [-x password]\n\n";
const std::string EXISTS_FAULT = "25001:An application with the name calc already exists.";
const std::string QUESTION = "An application with the name calc already exists. Are you sure to upgrade application (Y/N)? ";

std::string registered(const std::string& name, const std::string& state, int orkPid) {
    return "<kelo:lumRegisterAppResponse><appAttrVector><item><appName>" + name + "</appName><state>" + state +
           "</state><orkPid>" + std::to_string(orkPid) + "</orkPid></item></appAttrVector></kelo:lumRegisterAppResponse>";
}

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

class KeloRegTest : public ::testing::Test {
protected:
    void SetUp() override { std::ofstream(profile, std::ios::binary) << PROFILE_TEXT; }

    ToolResult run(const std::vector<std::string>& args, const std::string& input = "") {
        return cli_test::runTool(KELOREG, args, {{"HOME", home.path()}, {"KELO_LUM_URL", stub.hostPort()}}, input,
                                 work.path());
    }
    std::vector<std::string> withLogon(std::vector<std::string> args) {
        args.insert(args.end(), {"-u", "admin", "-x", "pw"});
        return args;
    }

    const std::string PROFILE_TEXT = "<Profile name=\"calc\">\n\t<x/>\n</Profile>";
    testing_util::TempDir home;
    testing_util::TempDir work;
    std::string profile = work.file("calc.xml");
    AdminSoapStub stub;
};

TEST_F(KeloRegTest, OperandAndProfileErrorsEndTheRunBeforeAnyConnection) {
    std::ofstream(work.file("empty.xml"));
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{}, "An argument is missing.\n"},
        {{profile, profile}, "Too many arguments.\n"},
        {{work.file("none.xml")}, "The file " + work.file("none.xml") + " cannot be found: No such file or directory\n"},
        {{work.path()}, work.path() + " is a directory, not a file.\n"},
        {{work.file("empty.xml")}, "The file " + work.file("empty.xml") + " is empty.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const ToolResult result = run(withLogon(c.args));
        EXPECT_EQ(1, result.status);
        EXPECT_EQ(c.err, result.err);
        EXPECT_EQ(USAGE, result.out);
    }
    EXPECT_TRUE(stub.requests().empty());
}

TEST_F(KeloRegTest, ProfileIsSentWithOneNulAndTheAnswerNamed) {
    struct Case {
        bool force;
        int orkPid;
        std::string out;
    };
    const std::vector<Case> cases = {
        {false, 4711, "The application profile registered: application calc, state enabled.\n"},
        {true, -1, "The application profile updated: application calc, state enabled.\n"},
        {true, 4711, "The application profile registered: application calc, state enabled.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        stub.answer(registered("calc", "enabled", c.orkPid));
        std::vector<std::string> args = {profile};
        if (c.force) args.push_back("-f");
        const size_t before = stub.requests().size();
        const ToolResult result = run(withLogon(args));
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ(c.out, result.out);
        ASSERT_EQ(before + 1, stub.requests().size());
        const std::string body = stub.requests().back().body;
        EXPECT_EQ(c.force ? "true" : "false", xmlElementText(body, "force"));
        EXPECT_EQ(PROFILE_TEXT + std::string(1, '\0'), testing_util::decodeBase64(xmlElementText(body, "appProfile")));
    }
}

TEST_F(KeloRegTest, AnExistingApplicationIsUpgradedOnlyAfterYes) {
    struct Case {
        std::string input;
        size_t requests;
        std::string out;
        int status;
    };
    const std::string done = "The application profile registered: application calc, state enabled.\n";
    const std::vector<Case> cases = {
        {"y\n", 2, QUESTION + done, 0},
        {"Y\n", 2, QUESTION + done, 0},
        {"n\n", 1, QUESTION, 0},
        {"N\n", 1, QUESTION, 0},
        {"yes\nmaybe\ny\n", 2, repeat(QUESTION, 3) + done, 0},
        // The end of input is no answer: nothing is sent, status 1.
        {"", 1, QUESTION + "\n", 1},
        {"yes\n", 1, repeat(QUESTION, 2) + "\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("input [" + c.input + "]");
        AdminSoapStub director;
        director.fault(EXISTS_FAULT);
        director.answer(registered("calc", "enabled", 4711));
        const ToolResult result = cli_test::runTool(
            KELOREG, withLogon({profile}), {{"HOME", home.path()}, {"KELO_LUM_URL", director.hostPort()}}, c.input,
            work.path());
        EXPECT_EQ(c.status, result.status) << result.err;
        EXPECT_EQ(c.out, result.out);
        EXPECT_EQ(c.status == 0 ? "" : "The input ended before an answer (Y/N): nothing was done.\n", result.err);
        const auto requests = director.requests();
        ASSERT_EQ(c.requests, requests.size());
        EXPECT_EQ("false", xmlElementText(requests[0].body, "force"));
        if (c.requests == 2) {
            EXPECT_EQ("true", xmlElementText(requests[1].body, "force"));
            EXPECT_EQ(xmlElementText(requests[0].body, "appProfile"), xmlElementText(requests[1].body, "appProfile"));
            // A fresh token for the second request.
            EXPECT_NE(xmlElementText(requests[0].body, "userNameToken"),
                      xmlElementText(requests[1].body, "userNameToken"));
        }
    }
}

TEST_F(KeloRegTest, ForcedRegistrationIsNotAskedAboutAndOtherFaultsEndTheRun) {
    for (const std::string& fault : {EXISTS_FAULT, std::string("25010:The profile is not valid.")}) {
        SCOPED_TRACE(fault);
        stub.fault(fault);
        const bool force = fault == EXISTS_FAULT;
        std::vector<std::string> args = {profile};
        if (force) args.push_back("-f");
        const ToolResult result = run(withLogon(args), "y\n");
        EXPECT_EQ(50001 & 0xff, result.status);
        EXPECT_EQ("", result.out);
        EXPECT_EQ("The director refused the request: " + fault.substr(6) + "\n", result.err);
    }
    EXPECT_EQ(2u, stub.requests().size());
}

// ---- prompts on the terminal ------------------------------------------------


TEST_F(KeloRegTest, PromptsAppearOnTheTerminalAndThePasswordIsNotEchoed) {
    stub.answer(registered("calc", "enabled", 4711));
    const std::string outFile = work.file("keloreg.out");
    const testing_util::ExecImage image({KELOREG, profile}, {{"HOME", home.path()}, {"KELO_LUM_URL", stub.hostPort()}},
                                        "");
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        close(out);
        if (chdir(work.path().c_str()) != 0) _exit(126);
        image.exec();
        _exit(127);
    }
    std::string terminal;
    ASSERT_TRUE(cli_test::waitForTerminalText(master, terminal, "login: ", 30000)) << terminal;
    ASSERT_TRUE(testing_util::eventually([&] { return cli_test::readsStandardInput(pid); }, 30000));
    ASSERT_EQ(6, write(master, "alice\n", 6));
    ASSERT_TRUE(cli_test::waitForTerminalText(master, terminal, "password: ", 30000)) << terminal;
    ASSERT_TRUE(testing_util::eventually([&] { return cli_test::readsStandardInput(pid); }, 30000));
    ASSERT_EQ(12, write(master, "Hidden-Pw-9\n", 12));
    int status = -1;
    ASSERT_TRUE(testing_util::eventually(
        [&] {
            char chunk[1024];
            pollfd ready{master, POLLIN, 0};
            if (poll(&ready, 1, 50) == 1) {
                const ssize_t got = read(master, chunk, sizeof chunk);
                if (got > 0) terminal.append(chunk, static_cast<size_t>(got));
            }
            return waitpid(pid, &status, WNOHANG) == pid;
        },
        30000));
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(std::string::npos, terminal.find("login: alice")) << terminal;
    EXPECT_EQ(std::string::npos, terminal.find("Hidden-Pw-9")) << terminal;
    EXPECT_EQ(std::string::npos, terminal.find("registered")) << terminal;
    std::ifstream in(outFile);
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ("The application profile registered: application calc, state enabled.\n", out);
    ASSERT_EQ(1u, stub.requests().size());
    EXPECT_NE(std::string::npos,
              xmlElementText(stub.requests()[0].body, "userNameToken").find("Username&gt;alice&lt;/Username"));
}

}  // namespace
