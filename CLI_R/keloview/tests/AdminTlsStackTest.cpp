// The administration port over TLS, as an administrator sets it up: the
// stack started with KELO_ADMIN_TLS naming the director's certificate and
// key, and the tools reaching it with the CA, and refused with the reason
// when they lack it, trust another CA or speak plain HTTP.
#include "testing/LocalStack.h"
#include "testing/Regex.h"
#include "testing/StackTestHelpers.h"
#include "testing/ScopedEnv.h"
#include "testing/TestCertificates.h"
#include "CLI_R/common/tests/ToolRun.h"

#include <gtest/gtest.h>


namespace {

using testing_util::readFile;

TEST(AdminTlsStackTest, ToolsReachTheDirectorOnlyOverTlsWithItsCa) {
    testing_util::LocalStack stack{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
    ASSERT_EQ(0, stack.layOut(stack.file("layout.out"))) << readFile(stack.file("layout.out"));
    testing_util::RegexMatch found;
    const std::string layout = readFile(stack.file("layout.out"));
    ASSERT_TRUE(testing_util::regexSearch(layout, found, testing_util::Regex("password: (\\S+)"))) << layout;
    const std::string password = found[1].str();

    const std::string serverSide = testing_util::writeAdminTlsFiles(stack);
    testing_util::CertificateAuthority("another CA").writeCertificate(stack.file("conf/other-ca.pem"));

    // The agent's processes, and the stop's own keloclose, inherit the setting.
    testing_util::AgentStopAtEnd stop{stack};
    {
        testing_util::ScopedEnv tls("KELO_ADMIN_TLS", serverSide.c_str());
        ASSERT_TRUE(stack.startAgent(60000)) << stack.agentOutput();
    }

    struct Case {
        const char* name;
        std::string setting;  // KELO_ADMIN_TLS of the tool, or UNSET
        int status;           // 0, or any failure (-1)
        const char* said;     // a text of the tool's output
    };
    const std::vector<Case> cases = {
        {"the stack's CA", "CAFILE=" + stack.file("conf/ca.pem"), 0, "APPLICATION "},
        {"another CA", "CAFILE=" + stack.file("conf/other-ca.pem"), -1, "(TLS: certificate verify failed"},
        {"plain HTTP", cli_test::UNSET, -1, "The administration port speaks TLS only; use https"},
        {"no CA named", "CERTIFICATE=" + stack.file("conf/lum.pem"), -1, "names no CAFILE"},
        {"a word the setting does not know", "CAFILE=x,VERIFY=none", -1, "\"VERIFY=none\" is not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cli_test::ToolResult view =
            cli_test::runTool(stack.file("bin/keloview"), {"app", "-u", "Admin", "-x", password},
                              {{"KELO_HOME", stack.path()}, {"HOME", stack.path()},
                               {"KELO_LUM_URL", cli_test::UNSET}, {"KELO_ADMIN_TLS", c.setting}},
                              "", stack.path(), 120000);
        if (c.status == 0)
            EXPECT_EQ(0, view.status) << view.out << view.err;
        else
            EXPECT_NE(0, view.status) << view.out << view.err;
        EXPECT_NE(std::string::npos, (view.out + view.err).find(c.said)) << view.out << view.err;
    }
}

}  // namespace
