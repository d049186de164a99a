// Every program's -V states the one version line and the one notice line,
// whatever tool family it belongs to.
#include "CLI_R/common/tests/ToolRun.h"
#include "common/wire/VorVersion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VersionLinesTest, EveryProgramPrintsTheSameTwoLines) {
    const std::string expected = vor::versionLine() + "\n" + std::string(vor::noticeLine()) + "\n";
    const struct {
        const char* name;
        const char* program;
        bool onStandardError;  // the banner's stream
    } programs[] = {
        {"command-line tool", KELOCLOSE, false},
        {"diagnostic client", VORPING, false},
        {"execution service", VOREXECSERVICE, false},
        {"repository service", BAX, false},
        {"web console manager", HUX, true},
    };
    for (const auto& p : programs) {
        SCOPED_TRACE(p.name);
        const cli_test::ToolResult run = cli_test::runTool(p.program, {"-V"}, {{"KELO_HOME", cli_test::UNSET}});
        EXPECT_EQ(0, run.status) << run.out << run.err;
        const std::string& banner = p.onStandardError ? run.err : run.out;
        EXPECT_EQ(expected, banner.substr(0, expected.size())) << banner;
    }
    // The servers state the version line alone.
    const cli_test::ToolResult ork = cli_test::runTool(ORK, {"-V"}, {});
    EXPECT_EQ(0, ork.status);
    EXPECT_EQ(vor::versionLine() + "\n", ork.out);
}

}  // namespace
