// A user's own application end to end, on the stack laid out by
// scripts/run.sh as the README walks it: the sample service's package (built
// with the stack) added with kelodeploy, the sample profile registered with
// keloreg, tasks of a client on the C++ API answered by the service that the
// instance manager installed into the deployment folder and started from
// there, then the package listed and, once the application is gone, removed.
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/GuardUsers.h"
#include "testing/LocalStack.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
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
        testing_util::RegexMatch found;
        const std::string layout = readFile(stack.file("layout.out"));
        ASSERT_TRUE(testing_util::regexSearch(layout, found, testing_util::Regex("password: (\\S+)"))) << layout;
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
        ChildProcess program(all, stack.environment(), stack.path(), output);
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

    // The package added and the profile registered, as the README's road does.
    void addAndRegister() {
        ProgramRun ran = admin("kelodeploy", {"add", "SampleServicePackage", "-f", archive, "-c", "/SampleApp"});
        ASSERT_EQ(0, ran.status) << ran.output;
        ran = admin("keloreg", {std::string(KELO_SOURCE_DIR) + "/samples/sampleAppProfile.xml"});
        ASSERT_EQ(0, ran.status) << ran.output;
    }

    // Everything the stack's processes logged so far.
    std::string logs() const {
        std::string all;
        const std::string folder = stack.file("logs");
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (dirent* entry = ::readdir(dir))
                if (entry->d_name[0] != '.') all += readFile(folder + "/" + entry->d_name);
            ::closedir(dir);
        }
        return all;
    }

    // A client waits for its task while the deployment step fails: the
    // instance manager logs the step's failure with the command's reason,
    // nothing is installed, and the client's session ends with that reason
    // within the profile's start-up time-out, although the stack's one host
    // is blocked before a second start could count a retry.
    void expectDeploymentFailure(const std::string& reason) {
        ChildProcess client({SAMPLE_APP_CLIENT, "Admin", password, "hello"}, {{"KELO_HOME", stack.path()}},
                            stack.path(), stack.file("client.out"));
        const testing_util::Regex logged("WARN .*Deploy command kelodeploy download \"SampleServicePackage\" -v \"1\" -r "
                                "\"Linux64\" -c \"/SampleApp\" failed with status 1: " + reason);
        EXPECT_TRUE(testing_util::eventually([&] { return testing_util::regexSearch(logs(), logged); }, 120000)) << logs();
        EXPECT_FALSE(testing_util::fileExists(stack.file("deploy/SampleApp/SampleServicePackage.v1/SampleService")));
        EXPECT_EQ(1, client.wait(120000)) << readFile(stack.file("client.out"));
        const std::string told = readFile(stack.file("client.out"));
        EXPECT_TRUE(testing_util::regexSearch(told, testing_util::Regex("^failed .*ServiceStartFailed: .*" + reason))) << told;
    }

    testing_util::LocalStack stack{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
    const std::string archive = std::string(KELO_BUILD_DIR) + "/samples/SampleService/SampleService.tar.gz";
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
    ProgramRun ran = run({stack.file("bin/kelodeploy"), "verify", "-f", archive});
    EXPECT_EQ(0, ran.status) << ran.output;
    EXPECT_NE(std::string::npos, ran.output.find("is a valid package.")) << ran.output;

    ran = admin("kelodeploy", {"add", "SampleServicePackage", "-f", archive, "-c", "/SampleApp"});
    ASSERT_EQ(0, ran.status) << ran.output;
    EXPECT_EQ("Package SampleServicePackage added for consumer /SampleApp: version 1.\n", ran.output);

    ran = admin("keloreg", {std::string(KELO_SOURCE_DIR) + "/samples/sampleAppProfile.xml"});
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

    // The service credential's password is in no log.
    const std::string credential = readFile(stack.file("conf/service.credential"));
    const std::string servicePassword = credential.substr(credential.find('\n') + 1, credential.size() - credential.find('\n') - 2);
    ASSERT_EQ(24u, servicePassword.size()) << credential.size();
    EXPECT_EQ(std::string::npos, logs().find(servicePassword));

    ran = admin("kelodeploy", {"list", "-c", "/SampleApp"});
    ASSERT_EQ(0, ran.status) << ran.output;
    EXPECT_TRUE(testing_util::regexSearch(ran.output, testing_util::Regex("\n/SampleApp +SampleServicePackage +1 +SampleService\\.tar\\.gz "
                                                         "+[0-9]+ .* SampleApp +SampleApp:1\n")))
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

TEST_F(SampleAppStackTest, ALostServiceCredentialIsMadeAgainAndWorks) {
    const std::string file = stack.file("conf/service.credential");
    const std::string first = readFile(file);
    ASSERT_EQ(0, ::unlink(file.c_str()));
    ASSERT_EQ(0, stack.layOut(stack.file("layout2.out"))) << readFile(stack.file("layout2.out"));
    EXPECT_NE(std::string::npos, readFile(stack.file("layout2.out")).find("run: added the stack's service user kelo_service"));
    struct stat info {};
    ASSERT_EQ(0, ::stat(file.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777);
    EXPECT_NE(first, readFile(file));
    EXPECT_EQ(0u, readFile(file).find("kelo_service\n"));

    // The service user's new password is the one the deployment step logs on with.
    ASSERT_TRUE(stack.startAgent(60000, true)) << stack.agentOutput();
    addAndRegister();
    const ProgramRun ran = run({SAMPLE_APP_CLIENT, "Admin", password, "again"});
    EXPECT_EQ(0, ran.status) << ran.output;
    EXPECT_EQ("1 again\n", ran.output);
}

TEST_F(SampleAppStackTest, AProfileWhosePackageIsMissingIsRefused) {
    ASSERT_TRUE(stack.startAgent(60000, true)) << stack.agentOutput();
    const ProgramRun ran = admin("keloreg", {std::string(KELO_SOURCE_DIR) + "/samples/sampleAppProfile.xml"});
    EXPECT_NE(0, ran.status) << ran.output;
    EXPECT_NE(std::string::npos, ran.output.find("SampleServicePackage")) << ran.output;
    EXPECT_FALSE(testing_util::fileExists(stack.file("profiles/enabled/SampleApp.xml")));
}

TEST_F(SampleAppStackTest, ARefusedLogOnOfTheDeploymentStepIsLoggedWithItsReason) {
    ASSERT_TRUE(stack.startAgent(60000, true)) << stack.agentOutput();
    addAndRegister();
    // The service user's password changes behind the credential file's back.
    testing_util::writeClientCredential(stack.file("conf/service.credential"), "kelo_service", "not-the-password");
    expectDeploymentFailure("the log-on was refused: 0xd0014c21 The log-on to the repository service was refused\\.");
}

TEST_F(SampleAppStackTest, APackageReplacedSinceTheRegistrationIsLoggedWithItsReason) {
    ASSERT_TRUE(stack.startAgent(60000, true)) << stack.agentOutput();
    addAndRegister();
    // A second add stores version 2; the registered profile still names version 1.
    const ProgramRun ran = admin("kelodeploy", {"add", "SampleServicePackage", "-f", archive, "-c", "/SampleApp"});
    ASSERT_EQ(0, ran.status) << ran.output;
    expectDeploymentFailure("module SampleServicePackage version 1 cannot be had: 0x[0-9a-f]{8} ");
}

}  // namespace
