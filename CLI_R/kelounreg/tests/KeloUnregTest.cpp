// kelounreg as a real process against the recording administration stub:
// the view, the confirmation and the unregistration it sends, and the
// command lines refused before any request.
#include "testing/AdminSoapStub.h"
#include "testing/TempDir.h"
#include "CLI_R/common/tests/ToolRun.h"

#include <gtest/gtest.h>

namespace {

using cli_test::ToolResult;
using testing_util::AdminStubRequest;
using testing_util::AdminSoapStub;
using testing_util::xmlElementText;

const std::string VIEW =
    "<kelo:lumViewAppResponse><appAttrVector><item><appName>myapp</appName><state>disabled</state></item>"
    "</appAttrVector></kelo:lumViewAppResponse>";
const std::string UNREGISTERED = "<kelo:lumUnregisterAppResponse></kelo:lumUnregisterAppResponse>";
const std::string DONE = "The application profile unregistered.\n";

class KeloUnregTest : public ::testing::Test {
protected:
    ToolResult run(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.end(), {"-u", "admin", "-x", "pw"});
        return cli_test::runTool(KELOUNREG, args, {{"HOME", home.path()}, {"KELO_LUM_URL", stub.hostPort()}}, input,
                                 home.path());
    }

    testing_util::TempDir home;
    AdminSoapStub stub;
};

TEST_F(KeloUnregTest, ViewsAsksThenUnregisters) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        bool unregistered;
        std::string saveHist;
        std::string out;
    };
    const std::string plain = "Are you sure to unregister application myapp (Y/N)? ";
    const std::string saving = "Are you sure to unregister application myapp and save its history (Y/N)? ";
    const std::vector<Case> cases = {
        {{"myapp", "-f", "-s"}, "", true, "true", DONE},
        {{"myapp", "-f"}, "", true, "false", DONE},
        {{"myapp"}, "y\n", true, "false", plain + DONE},
        {{"myapp", "-s"}, "Y\n", true, "true", saving + DONE},
        {{"myapp"}, "no\nn\n", false, "", plain + plain},
        // End of input is no answer: nothing is removed and the run fails.
        {{"myapp"}, "", false, "", plain + "\n"},
        {{"myapp", "-s"}, "no\n", false, "", saving + saving + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] + " " + c.input : c.input);
        stub.answer(VIEW);
        if (c.unregistered) stub.answer(UNREGISTERED);
        const size_t before = stub.requests().size();
        const ToolResult result = run(c.args, c.input);
        const bool unanswered = c.out.back() == '\n' && !c.unregistered;
        EXPECT_EQ(unanswered ? 1 : 0, result.status) << result.err;
        EXPECT_EQ(c.out, result.out);
        EXPECT_EQ(unanswered ? "The input ended before an answer (Y/N): nothing was done.\n" : "", result.err);
        const std::vector<AdminStubRequest> requests = stub.requests();
        ASSERT_EQ(before + (c.unregistered ? 2 : 1), requests.size());
        const std::string& view = requests[before].body;
        EXPECT_NE(std::string::npos, view.find("kelo:lumViewApp>")) << view;
        EXPECT_EQ("myapp", xmlElementText(view, "appName"));
        EXPECT_EQ("false", xmlElementText(view, "detail"));
        if (!c.unregistered) continue;
        const std::string& unregister = requests[before + 1].body;
        EXPECT_NE(std::string::npos, unregister.find("kelo:lumUnregisterApp>")) << unregister;
        EXPECT_EQ("myapp", xmlElementText(unregister, "appName"));
        EXPECT_EQ(c.saveHist, xmlElementText(unregister, "saveHist"));
    }
}

TEST_F(KeloUnregTest, UnknownOrEmptyViewsEndBeforeTheQuestion) {
    stub.fault("25003:Application nope is not registered.");
    ToolResult result = run({"nope"}, "Y\n");
    EXPECT_EQ(50001 & 0xff, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_EQ("The director refused the request: Application nope is not registered.\n", result.err);
    stub.answer("<kelo:lumViewAppResponse></kelo:lumViewAppResponse>");
    result = run({"gone"}, "Y\n");
    EXPECT_EQ(0, result.status);
    EXPECT_EQ("", result.out);
    // A failed unregistration is a failed run.
    stub.answer(VIEW);
    stub.fault("25004:The application has open sessions.");
    result = run({"myapp", "-f"});
    EXPECT_EQ(50001 & 0xff, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_EQ(4u, stub.requests().size());
}

TEST_F(KeloUnregTest, RefusedCommandLinesSendNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{}, "An application name is required.\n"},
        {{"a", "b"}, "Too many arguments.\n"},
        {{"ALL"}, "The application name ALL is reserved.\n"},
        {{"a", "-q"}, "Unknown option: -q\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const ToolResult result = run(c.args);
        EXPECT_EQ(1, result.status);
        EXPECT_EQ(c.err, result.err);
        EXPECT_NE(std::string::npos, result.out.find("Usage: kelounreg [-h|-V]\n")) << result.out;
    }
    EXPECT_TRUE(stub.requests().empty());
}

}  // namespace
