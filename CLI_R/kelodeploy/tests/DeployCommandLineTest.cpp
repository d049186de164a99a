// The deployment command's words, and its exit status for install codes.
#include "CLI_R/kelodeploy/DeployCommandLine.h"
#include "CLI_R/kelodeploy/DeployCommands.h"

#include <gtest/gtest.h>

namespace {

using namespace kelodeploy_cli;

TEST(DeployCommandLineTest, FormsAndRefusals) {
    const struct {
        std::vector<std::string> words;
        bool accepted;
        std::string reason;  // accepted: "name|version|resource|consumer|host|d"
    } cases[] = {
        {{"shutdown"}, true, "|||||"},
        {{"download", "calc", "-v", "1", "-r", "all"}, true, "calc|1|all|||"},
        {{"download", "calc", "-r", "all", "-c", "/A", "-v", "1"}, true, "calc|1|all|/A||"},
        {{"download", "calc", "-r", "Linux64", "-t", "hosta"}, true, "calc||Linux64||hosta|"},
        {{"download", "calc", "-r", "Linux64", "-t", "hosta", "-d"}, true, "calc||Linux64||hosta|d"},
        {{}, false, "no command given"},
        {{"install"}, false, "unknown command install"},
        {{"shutdown", "now"}, false, "shutdown takes no arguments"},
        {{"download"}, false, "download needs a package name"},
        {{"download", "-v", "1"}, false, "download needs a package name"},
        {{"download", "calc", "-r", "all"}, false, "download needs -v <version>"},
        {{"download", "calc", "-v", "1"}, false, "download needs -r <resource>"},
        {{"download", "calc", "-v", "1", "-r"}, false, "option -r needs a value"},
        {{"download", "calc", "-v", "1", "-r", "all", "-x", "y"}, false, "unknown option -x"},
        {{"download", "calc", "-v", "1", "-r", "all", "-t", "h"}, false, "-t takes neither -v nor -c"},
        {{"download", "calc", "-v", "1", "-r", "all", "-d"}, false, "-d belongs to the -t form"},
    };
    for (const auto& c : cases) {
        DeployCommandLine line;
        std::string reason;
        const std::string words = c.words.empty() ? "(none)" : c.words[0] + (c.words.size() > 1 ? " " + c.words[1] : "");
        ASSERT_EQ(c.accepted, parseCommandLine(c.words, line, reason)) << words << ": " << reason;
        if (c.accepted) {
            EXPECT_EQ(c.reason, line.name + "|" + line.version + "|" + line.resource + "|" + line.consumerId + "|" +
                                    line.host + "|" + (line.uninstall ? "d" : ""))
                << words;
        } else {
            EXPECT_EQ(c.reason, reason);
        }
    }
}

TEST(DeployCommandLineTest, PackageCommandForms) {
    const struct {
        std::vector<std::string> words;
        bool accepted;
        std::string expected;  // accepted: "command|name|file|application|consumer|user|password"
    } cases[] = {
        {{"-h"}, true, "help||||||"},
        {{"add", "calc", "-f", "c.tgz", "-c", "/A"}, true, "add|calc|c.tgz||/A||"},
        {{"add", "calc", "-c", "/A", "-f", "c.tgz", "-u", "al", "-x", "pw"}, true, "add|calc|c.tgz||/A|al|pw"},
        {{"list"}, true, "list||||||"},
        {{"list", "-c", "/A", "-u", "al"}, true, "list||||/A|al|"},
        {{"remove", "calc", "-c", "/A"}, true, "remove|calc|||/A||"},
        {{"link", "calc", "-a", "App", "-c", "/A", "-x", "pw"}, true, "link|calc||App|/A||pw"},
        {{"verify", "-f", "c.tgz"}, true, "verify||c.tgz||||"},
        {{"-h", "add"}, false, "-h takes no arguments"},
        {{"add", "-f", "c.tgz", "-c", "/A"}, false, "add needs a package name"},
        {{"add", "calc", "-c", "/A"}, false, "add needs -f <package file>"},
        {{"add", "calc", "-f", "c.tgz"}, false, "add needs -c <consumer id>"},
        {{"remove", "calc"}, false, "remove needs -c <consumer id>"},
        {{"link", "calc", "-c", "/A"}, false, "link needs -a <application>"},
        {{"verify"}, false, "verify needs -f <package file>"},
        {{"verify", "-f", "c.tgz", "-u", "al"}, false, "unknown option -u"},
        {{"list", "extra"}, false, "unknown option extra"},
        {{"list", "-c"}, false, "option -c needs a value"},
        {{"add", "calc", "-f", "c.tgz", "-c", "/A", "-d"}, false, "unknown option -d"},
    };
    for (const auto& c : cases) {
        DeployCommandLine line;
        std::string reason;
        std::string words;
        for (const std::string& word : c.words) words += word + " ";
        ASSERT_EQ(c.accepted, parseCommandLine(c.words, line, reason)) << words << ": " << reason;
        if (c.accepted) {
            EXPECT_EQ(c.expected, line.command + "|" + line.name + "|" + line.packageFile + "|" + line.application +
                                      "|" + line.consumerId + "|" + line.user + "|" + line.password)
                << words;
        } else {
            EXPECT_EQ(c.expected, reason) << words;
        }
    }
}

TEST(DeployCommandLineTest, InstallCodesBecomeTheToolsNegativeExits) {
    const struct {
        uint32_t code;
        int status;
    } cases[] = {{0, 0},           {0xc701540bu, 255}, {0xc701540cu, 254}, {0xc701540eu, 252},
                 {0xc7015419u, 241}, {0xc701541au, 1}, {0xc701540au, 1},   {0x870153deu, 1}};
    for (const auto& c : cases) EXPECT_EQ(c.status, exitStatusOf(static_cast<int32_t>(c.code))) << std::hex << c.code;
}

}  // namespace
