// Which package version an application uses, on the single-host stack with
// the real director and repository service: the package added twice, the
// sample application registered on the first version and registered again
// on the second, as docs/packages.md tells it.
#include "CLI_R/common/tests/ToolRun.h"
#include "testing/LocalStack.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <glob.h>

#include <sstream>

namespace {

using testing_util::readFile;

class KeloDeployVersionsStackTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (!stack.agentStarted()) return;
        EXPECT_EQ(0, stack.stopAgent()) << readFile(stack.file("stop.out"));
        EXPECT_EQ(0, stack.waitAgent()) << stack.agentOutput();
    }

    cli_test::ToolResult tool(const std::string& name, std::vector<std::string> args) {
        args.insert(args.end(), {"-u", "Admin", "-x", password});
        return cli_test::runTool(stack.file("bin/" + name), args,
                                 {{"KELO_HOME", stack.path()}, {"HOME", stack.path()},
                                  {"ANKCC_FILE", stack.file("secankcc")}, {"KELO_LUM_URL", cli_test::UNSET}},
                                 "", stack.path(), 120000);
    }

    // The sample package's row of kelodeploy list: its VERSION and IN USE fields.
    void expectListed(const std::string& kept, const std::string& inUse, const std::string& notes) {
        const cli_test::ToolResult list = tool("kelodeploy", {"list"});
        ASSERT_EQ(0, list.status) << list.out << list.err;
        std::istringstream lines(list.out);
        std::string header, row, more;
        std::getline(lines, header);
        std::getline(lines, row);
        EXPECT_FALSE(std::getline(lines, more)) << list.out;
        EXPECT_EQ(0u, header.find("CONSUMER")) << list.out;
        std::istringstream fields(row);
        std::string consumer, name, version, file, size, day, time, applications, used;
        ASSERT_TRUE(fields >> consumer >> name >> version >> file >> size >> day >> time >> applications >> used)
            << row;
        EXPECT_EQ("/SampleApp|SampleServicePackage|" + kept + "|SampleApp|" + inUse,
                  consumer + "|" + name + "|" + version + "|" + applications + "|" + used);
        EXPECT_EQ(notes + "The repository keeps only the last version added of each package: older versions are "
                          "not kept.\n",
                  list.err);
    }

    // The version stamped in the director's stored profile of the sample.
    std::string storedStamp() const {
        glob_t found{};
        std::string stamp;
        if (::glob(stack.file("profiles/*/SampleApp.xml").c_str(), 0, nullptr, &found) == 0 && found.gl_pathc == 1) {
            testing_util::RegexMatch match;
            const std::string profile = readFile(found.gl_pathv[0]);
            if (testing_util::regexSearch(profile, match, testing_util::Regex("<PackageVersion packageName=\"SampleServicePackage\" "
                                                             "version=\"([^\"]*)\"")))
                stamp = match[1].str();
        }
        ::globfree(&found);
        return stamp;
    }

    testing_util::LocalStack stack{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
    std::string password;
};

TEST_F(KeloDeployVersionsStackTest, AnApplicationUsesItsVersionUntilItIsRegisteredAgain) {
    ASSERT_EQ(0, stack.layOut(stack.file("layout.out"))) << readFile(stack.file("layout.out"));
    testing_util::RegexMatch found;
    const std::string layout = readFile(stack.file("layout.out"));
    ASSERT_TRUE(testing_util::regexSearch(layout, found, testing_util::Regex("password: (\\S+)"))) << layout;
    password = found[1].str();
    ASSERT_TRUE(stack.startAgent(60000, true)) << stack.agentOutput();
    const std::string profile = std::string(KELO_SOURCE_DIR) + "/samples/sampleAppProfile.xml";

    ASSERT_EQ(0, stack.addSamplePackage("Admin", password, stack.file("add1.out"))) << readFile(stack.file("add1.out"));
    const cli_test::ToolResult reg = tool("keloreg", {profile});
    ASSERT_EQ(0, reg.status) << reg.out << reg.err;
    EXPECT_EQ("1", storedStamp());
    expectListed("1", "SampleApp:1", "");

    // A second upload replaces the kept version; the application keeps its own.
    ASSERT_EQ(0, stack.addSamplePackage("Admin", password, stack.file("add2.out"))) << readFile(stack.file("add2.out"));
    EXPECT_NE(std::string::npos, readFile(stack.file("add2.out")).find("version 2.")) << readFile(stack.file("add2.out"));
    EXPECT_EQ("1", storedStamp());
    expectListed("2", "SampleApp:1",
                 "Application SampleApp uses version 1 of package SampleServicePackage, which the repository no "
                 "longer keeps (it keeps version 2; register the application again to use it).\n");

    // Registered again, it uses the kept version.
    const cli_test::ToolResult again = tool("keloreg", {profile, "-f"});
    ASSERT_EQ(0, again.status) << again.out << again.err;
    EXPECT_EQ("2", storedStamp());
    expectListed("2", "SampleApp:2", "");
}

}  // namespace
