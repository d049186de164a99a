// kelologon and kelologoff as real processes with the real security library
// and its default plug-in; kelologon against the recording administration
// stub, which answers with the credential of the test's choice (a real one
// is made here by the default plug-in's server side).
#include "testing/AdminSoapStub.h"
#include "CLI_R/common/tests/SavedCredential.h"
#include "testing/TempDir.h"
#include "CLI_R/common/tests/ToolRun.h"
#include "testing/XmlEscaped.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

using cli_test::ToolResult;
using testing_util::xmlEscaped;
using testing_util::AdminSoapStub;
using testing_util::xmlElementText;

const std::string LOGGED_ON = "Logon successful.\n";
const std::string LOGGED_OFF = "Logoff successful.\n";

std::string authenticated(const std::string&) {
    return "<kelo:lumAuthenticateResponse></kelo:lumAuthenticateResponse>";
}

std::string securityHeader(const std::string& credential) {
    return "<wsse:Security><userNameToken></userNameToken><credential>" + credential +
           "</credential></wsse:Security>";
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

class KeloLogonTest : public ::testing::Test {
protected:
    ToolResult logon(const std::vector<std::string>& args) {
        return cli_test::runTool(KELOLOGON, args,
                                 {{"HOME", home.path()}, {"ANKCC_FILE", cache()}, {"KELO_LUM_URL", stub.hostPort()}},
                                 "", work.path());
    }
    ToolResult logoff(const std::vector<std::string>& args = {}) {
        return cli_test::runTool(KELOLOGOFF, args,
                                 {{"HOME", home.path()}, {"ANKCC_FILE", cache()}, {"KELO_LUM_URL", cli_test::UNSET}},
                                 "", work.path());
    }
    std::string cache() const { return home.file("secankcc"); }

    testing_util::TempDir home;
    testing_util::TempDir work;
    AdminSoapStub stub;
};

TEST_F(KeloLogonTest, TheAnsweredCredentialIsSavedOnlyWhenUsable) {
    struct Case {
        const char* name;
        std::string header;
        int status;
        std::string out;
        bool saved;
    };
    const std::string reply = cli_test::credentialReply("admin", "pw");
    ASSERT_GT(reply.size(), 1u);
    const std::vector<Case> cases = {
        {"a credential", securityHeader(xmlEscaped(reply)), 0, LOGGED_ON, true},
        // A bare acceptance, or no answer at all, leaves nothing to keep.
        {"no header", "", 0, LOGGED_ON, false},
        {"one byte", securityHeader("O"), 0, LOGGED_ON, false},
        // Refused: its text on standard error, no success line, and a failure status.
        {"refused", securityHeader("2"), 0x15fa1 & 0xff, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(cache().c_str());
        stub.answer(authenticated(""), c.header);
        const size_t before = stub.requests().size();
        const ToolResult result = logon({"-u", "admin", "-x", "pw"});
        EXPECT_EQ(c.status, result.status) << result.err;
        EXPECT_EQ(c.out, result.out);
        EXPECT_EQ(c.status == 0 ? "" : "The credential is invalid, belongs to another user or has expired.\n",
                  result.err);
        ASSERT_EQ(before + 1, stub.requests().size());
        EXPECT_NE(std::string::npos, stub.requests().back().body.find("kelo:lumAuthenticate"));
        EXPECT_EQ(c.saved, exists(cache()));
        if (!c.saved) continue;
        // The record: its length on a line, then the user, and no password.
        const std::string saved = readFile(cache());
        EXPECT_NE(std::string::npos, saved.find("\nadmin\"")) << saved;
        EXPECT_EQ(std::string::npos, saved.find("pw\"")) << saved;
        struct stat info;
        ASSERT_EQ(0, ::stat(cache().c_str(), &info));
        EXPECT_EQ(0600u, info.st_mode & 0777);
    }
    // A credential made for another password does not open: no log-on.
    ::unlink(cache().c_str());
    stub.answer(authenticated(""), securityHeader(xmlEscaped(cli_test::credentialReply("admin", "other-pw"))));
    const ToolResult foreign = logon({"-u", "admin", "-x", "pw"});
    EXPECT_NE(0, foreign.status);
    EXPECT_NE(LOGGED_ON, foreign.out);
    EXPECT_FALSE(exists(cache()));

    // A credential that cannot be saved (a folder holds its place, which
    // permissions could not ensure for every user) is no log-on either.
    ::unlink(cache().c_str());
    ASSERT_EQ(0, ::mkdir(cache().c_str(), 0700));
    ASSERT_EQ(0, ::mkdir((cache() + "/keep").c_str(), 0700));
    stub.answer(authenticated(""), securityHeader(xmlEscaped(reply)));
    const ToolResult result = logon({"-u", "admin", "-x", "pw"});
    EXPECT_EQ(0x15f9a & 0xff, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_EQ("The credential could not be set, read or saved.\n", result.err);

    // No cache location at all: the one line says which is missing and how to set it.
    stub.answer(authenticated(""), securityHeader(xmlEscaped(reply)));
    const ToolResult unplaced = cli_test::runTool(KELOLOGON, {"-u", "admin", "-x", "pw"},
                                                  {{"HOME", home.path()}, {"ANKCC_FILE", cli_test::UNSET},
                                                   {"TEMP", cli_test::UNSET}, {"XDG_RUNTIME_DIR", cli_test::UNSET},
                                                   {"KELO_LUM_URL", stub.hostPort()}},
                                                  "", work.path());
    EXPECT_EQ(0x15f9a & 0xff, unplaced.status);
    EXPECT_EQ("", unplaced.out);
    EXPECT_EQ("The credential could not be saved: no credential cache location is set. Set ANKCC_FILE to a file of "
              "your own (or TEMP or XDG_RUNTIME_DIR to a folder of your own).\n",
              unplaced.err);
}

TEST_F(KeloLogonTest, TimeToLiveAndOperands) {
    // Debug lines of the tool into a file, to see the time to live handed on.
    const std::string logFile = work.file("logon.log");
    std::ofstream(work.file("cli.log4j.properties"))
        << "log4j.rootLogger=ALL, F\nlog4j.appender.F=org.apache.log4j.FileAppender\nlog4j.appender.F.File="
        << logFile << "\nlog4j.appender.F.Append=false\nlog4j.appender.F.layout=org.apache.log4j.PatternLayout\n"
        << "log4j.appender.F.layout.ConversionPattern=%m%n\n";
    struct Accepted {
        std::vector<std::string> args;
        std::string ttl;
    };
    const std::vector<Accepted> accepted = {
        {{}, "480"},
        {{"-t", "0000000005"}, "0000000005"},
        {{"-t", "4294967295"}, "4294967295"},
        {{"-t", "1", "a", "b", "c"}, "1"},
    };
    for (const Accepted& c : accepted) {
        SCOPED_TRACE(c.ttl);
        stub.answer(authenticated(""));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-u", "admin", "-x", "pw"});
        const ToolResult result = logon(args);
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ(LOGGED_ON, result.out);
        EXPECT_NE(std::string::npos, readFile(logFile).find("time to live <" + c.ttl + ">")) << readFile(logFile);
    }
    const size_t sent = stub.requests().size();
    struct Refused {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string range = " is not a number from 1 to 4294967295.\n";
    const std::vector<Refused> refused = {
        {{"-t", "0"}, "The time to live 0" + range},
        {{"-t", "0000000000"}, "The time to live 0000000000" + range},
        {{"-t", "5a"}, "The time to live 5a" + range},
        {{"-t", "12345678901"}, "The time to live 12345678901" + range},
        {{"-t", "4294967296"}, "The time to live 4294967296" + range},
        {{"a", "b", "c", "d"}, "Too many arguments.\n"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-u", "admin", "-x", "pw"});
        const ToolResult result = logon(args);
        EXPECT_EQ(1, result.status);
        EXPECT_EQ(c.err, result.err);
        EXPECT_NE(std::string::npos, result.out.find("Usage: kelologon [-h|-V]\n")) << result.out;
    }
    EXPECT_EQ(sent, stub.requests().size());
}

TEST_F(KeloLogonTest, EmptyTimeToLiveIsRefused) {
    // The parser refuses an empty value before the tool looks at it.
    const ToolResult result = logon({"-t", "", "-u", "admin", "-x", "pw"});
    EXPECT_EQ(1, result.status);
    EXPECT_FALSE(result.err.empty());
    EXPECT_TRUE(stub.requests().empty());
}

TEST_F(KeloLogonTest, LogoffRemovesTheSavedCredentialWithoutADirector) {
    struct Case {
        const char* name;
        bool saved;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"saved", true, {}},
        {"none saved", false, {}},
        {"options have no effect", true, {"-u", "someone", "-x", "pw", "-t", "5", "-f"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.saved) std::ofstream(cache()) << "5\nsaved";
        const ToolResult result = logoff(c.args);
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ(LOGGED_OFF, result.out);
        EXPECT_EQ("", result.err);
        EXPECT_FALSE(exists(cache()));
    }
    // What is left in the credential's place but can log nobody on (a
    // folder) does not fail the log-off either.
    ASSERT_EQ(0, ::mkdir(cache().c_str(), 0700));
    const ToolResult result = logoff();
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(LOGGED_OFF, result.out);
    EXPECT_TRUE(stub.requests().empty());
}

}  // namespace
