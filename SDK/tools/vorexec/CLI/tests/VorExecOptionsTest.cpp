// vorexec's command-line checks as a real process: each case ends in the
// parse with status 1, before the client API connects to anything (no
// director runs, so a run that got further would fail differently).
#include "CLI_R/common/tests/ToolRun.h"

#include <gtest/gtest.h>

namespace {

using cli_test::ToolResult;

const std::string SEND_USAGE_START = "Usage: vorexec send [-h|-V]\n";

ToolResult vorexec(const std::vector<std::string>& args) {
    return cli_test::runTool(VOREXEC, args, {{"KELO_LUM_URL", "127.0.0.1:1"}});
}

TEST(VorExecOptionsTest, RefusedCommandLines) {
    struct Case {
        std::vector<std::string> args;
        std::string err;        // standard error, whole
        std::string usageStart;  // how standard output starts
    };
    const std::string topUsage = "Usage: vorexec subcommand [subcommand_options] [subcommand_args]\n";
    const std::vector<Case> cases = {
        // Accepted -e and -t values: the run gets as far as the -s check.
        {{"send", "-e", "A=1,B=", "cmd"}, "The session ID (-s) is required.\n", SEND_USAGE_START},
        {{"send", "-e", "\xc3\x84=\xc3\xa9", "cmd"}, "The session ID (-s) is required.\n", SEND_USAGE_START},
        {{"send", "-t", "0", "cmd"}, "The session ID (-s) is required.\n", SEND_USAGE_START},
        {{"send", "-t", "31556926", "cmd"}, "The session ID (-s) is required.\n", SEND_USAGE_START},
        // Refused -e and -t values.
        {{"send", "-s", "1", "-e", "A=1,", "cmd"},
         "The value of -e must be a comma-separated list of NAME=value pairs.\n", SEND_USAGE_START},
        {{"send", "-s", "1", "-e", "=1", "cmd"},
         "The value of -e must be a comma-separated list of NAME=value pairs.\n", SEND_USAGE_START},
        {{"send", "-e", "A=1;B=2", "cmd"}, "The session ID (-s) is required.\n", SEND_USAGE_START},
        {{"send", "-s", "1", "-e", "A=1,,B=2", "cmd"},
         "The value of -e must be a comma-separated list of NAME=value pairs.\n", SEND_USAGE_START},
        {{"send", "-s", "1", "-t", "31556927", "cmd"}, "The timeout 31556927 is not a number from 0 to 31556926.\n",
         SEND_USAGE_START},
        {{"send", "-s", "1", "-t", "-1", "cmd"}, "The timeout -1 is not a number from 0 to 31556926.\n",
         SEND_USAGE_START},
        // fetch's counter.
        {{"fetch", "-s", "1"}, "The counter (-n) is required.\n", "Usage: vorexec fetch [-h|-V]\n"},
        {{"fetch", "-s", "1", "-n", "0"}, "The counter 0 is not a number from 1 to 2147483647.\n",
         "Usage: vorexec fetch [-h|-V]\n"},
        {{"fetch", "-s", "1", "-n", "2147483648"}, "The counter 2147483648 is not a number from 1 to 2147483647.\n",
         "Usage: vorexec fetch [-h|-V]\n"},
        // Operands and sub-commands.
        {{"create", "x"}, "Too many arguments.\n", "Usage: vorexec create [-h|-V]\n"},
        {{"send", "-s", "1"}, "Too few arguments.\n", SEND_USAGE_START},
        {{"send", "-s", "1", "a", "b"}, "Too many arguments.\n", SEND_USAGE_START},
        {{"run", "cmd", "-h"}, "Too many arguments.\n", topUsage},
        {{"frob"}, "The sub-command frob is not known.\n", topUsage},
        {{}, "A sub-command is required.\n", topUsage},
        // A letter the sub-command does not take.
        {{"create", "-t", "5"}, "", "Usage: vorexec create [-h|-V]\n"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const ToolResult r = vorexec(c.args);
        EXPECT_EQ(1, r.status);
        if (!c.err.empty()) EXPECT_EQ(c.err, r.err);
        else EXPECT_NE("", r.err);
        EXPECT_EQ(0u, r.out.rfind(c.usageStart, 0)) << r.out;
    }
}

TEST(VorExecOptionsTest, HelpOfTheToolAndOfASubCommandIgnoringCase) {
    ToolResult r = vorexec({"-h"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(0u, r.out.rfind("Usage: vorexec subcommand", 0)) << r.out;
    r = vorexec({"Create", "-h"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(0u, r.out.rfind("Usage: vorexec create [-h|-V]\n", 0)) << r.out;
    EXPECT_EQ("", r.err);
}

}  // namespace
