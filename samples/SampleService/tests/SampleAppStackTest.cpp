// A user's own application end to end, on the stack laid out by
// scripts/run.sh as the README walks it: the sample service's package (built
// with the stack) added with kelodeploy, the sample profile registered with
// keloreg, tasks of a client on the C++ API answered by the service that the
// instance manager installed into the deployment folder and started from
// there, then the package listed and, once the application is gone, removed.
#include "ChildProcess.h"
#include "LocalStack.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_util::ChildProcess;
using testing_util::readFile;

struct ProgramRun {
    int status;
    std::string output;
};

std::string realPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    const std::string out = resolved ? resolved : "";
    std::free(resolved);
    return out;
}

class SampleAppStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, stack.layOut(stack.file("layout.out"))) << readFile(stack.file("layout.out"));
        std::smatch found;
        const std::string layout = readFile(stack.file("layout.out"));
        ASSERT_TRUE(std::regex_search(layout, found, std::regex("password: (\\S+)"))) << layout;
        password = found[1].str();
    }
    void TearDown() override {
        if (!stack.agentStarted()) return;
        EXPECT_EQ(0, stack.stopAgent()) << readFile(stack.file("stop.out"));
        EXPECT_EQ(0, stack.waitAgent(60000)) << stack.agentOutput();
    }

    ProgramRun run(const std::vector<std::string>& argv) {
        const std::string output = stack.file("run." + std::to_string(++runs) + ".out");
        std::vector<std::string> all = {"/bin/sh", "-c", "exec \"$@\" 2>&1 </dev/null", "sh"};
        all.insert(all.end(), argv.begin(), argv.end());
        ChildProcess program(all, {{"KELO_HOME", stack.path()}}, stack.path(), output);
        const int status = program.wait(180000);
        return {status, readFile(output)};
    }
    ProgramRun admin(const std::string& name, std::vector<std::string> args) {
        args.insert(args.begin(), stack.file("bin/" + name));
        args.insert(args.end(), {"-u", "Admin", "-x", password});
        return run(args);
    }

    // The service processes running from the package's deployment folder.
    std::vector<pid_t> deployedServices(const std::string& program) const {
        std::vector<pid_t> found;
        for (pid_t pid : stack.processesInFolder())
            if (realPath("/proc/" + std::to_string(pid) + "/exe") == realPath(program)) found.push_back(pid);
        return found;
    }

    testing_util::LocalStack stack{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
    std::string password;
    int runs = 0;
};

TEST_F(SampleAppStackTest, PackageAddRegisterRunTasksListAndRemove) {
    // The set-up made the stack's service credential beside the users.
    struct stat info {};
    ASSERT_EQ(0, ::stat(stack.file("conf/service.credential").c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777);
    EXPECT_EQ(0u, readFile(stack.file("conf/service.credential")).find("kelo_service\n"));
    EXPECT_EQ(std::string::npos, readFile(stack.file("layout.out")).find(readFile(stack.file("conf/service.credential")).substr(13)));

    ASSERT_TRUE(stack.startAgent(60000, true)) << stack.agentOutput();
    const std::string archive = std::string(KELO_BUILD_DIR) + "/samples/SampleService/SampleService.tar.gz";
    ProgramRun ran = run({stack.file("bin/kelodeploy"), "verify", "-f", archive});
    EXPECT_EQ(0, ran.status) << ran.output;
    EXPECT_NE(std::string::npos, ran.output.find("is a valid package.")) << ran.output;

    ran = admin("kelodeploy", {"add", "SampleServicePackage", "-f", archive, "-c", "/SampleApp"});
    ASSERT_EQ(0, ran.status) << ran.output;
    EXPECT_EQ("Package SampleServicePackage added for consumer /SampleApp: version 1.\n", ran.output);

    ran = admin("keloreg", {KELO_SOURCE_DIR "/samples/sampleAppProfile.xml"});
    ASSERT_EQ(0, ran.status) << ran.output;
    EXPECT_EQ("The application profile registered: application SampleApp, state enabled.\n", ran.output);

    ran = run({SAMPLE_APP_CLIENT, "Admin", password, "hello", "sample", "service"});
    ASSERT_EQ(0, ran.status) << ran.output << readFile(stack.file("agent.out"));
    std::vector<std::string> answers;
    std::istringstream lines(ran.output);
    for (std::string line; std::getline(lines, line);) answers.push_back(line.substr(line.find(' ') + 1));
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ((std::vector<std::string>{"hello", "sample", "service"}), answers) << ran.output;

    // The service runs from the package's deployment folder, installed there.
    const std::string deployed = stack.file("deploy/SampleApp/SampleServicePackage.v1/SampleService");
    EXPECT_FALSE(deployedServices(deployed).empty()) << deployed;
    EXPECT_FALSE(testing_util::fileExists(stack.file("deploy/SampleApp/SampleServicePackage.v1/.lock")));

    ran = admin("kelodeploy", {"list", "-c", "/SampleApp"});
    ASSERT_EQ(0, ran.status) << ran.output;
    EXPECT_TRUE(std::regex_search(ran.output, std::regex("\n/SampleApp +SampleServicePackage +1 +SampleService\\.tar\\.gz "
                                                         "+[0-9]+ .* SampleApp\n")))
        << ran.output;

    // A package its application uses stays until the application is gone.
    ran = admin("kelodeploy", {"remove", "SampleServicePackage", "-c", "/SampleApp"});
    EXPECT_NE(0, ran.status);
    EXPECT_NE(std::string::npos, ran.output.find("is linked to an application")) << ran.output;
    ran = admin("kelounreg", {"SampleApp", "-f"});
    ASSERT_EQ(0, ran.status) << ran.output;
    ran = admin("kelodeploy", {"remove", "SampleServicePackage", "-c", "/SampleApp"});
    EXPECT_EQ(0, ran.status) << ran.output;
    EXPECT_EQ("Package SampleServicePackage removed from consumer /SampleApp.\n", ran.output);
    ran = admin("kelodeploy", {"list", "-c", "/SampleApp"});
    EXPECT_EQ(0, ran.status) << ran.output;
    EXPECT_EQ(std::string::npos, ran.output.find("SampleServicePackage")) << ran.output;
}

}  // namespace
