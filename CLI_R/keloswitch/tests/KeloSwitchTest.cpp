#include "testing/OtherUserCopy.h"
#include "testing/TempDir.h"
#include "CLI_R/common/tests/ToolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

using cli_test::runTool;
using cli_test::ToolResult;

namespace {

void writeFile(const std::string& path, const std::string& content) { std::ofstream(path) << content; }

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void makeDirs(const std::string& path) {
    std::string part;
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0755);
}

// A store folder and a Solo installation S with version 4.0 in a fresh folder.
class KeloSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = dir_.path();
        ::chmod(root_.c_str(), 0755);
        store_ = root_ + "/etc";
        solo_ = root_ + "/solo";
        makeDirs(store_);
        const std::string base = solo_ + "/4.0/linux-x86_64";
        for (const char* dir : {"/bin", "/etc", "/lib", "/ank_lib"}) makeDirs(base + dir);
        makeDirs(solo_ + "/conf");
        writeFile(solo_ + "/conf/ank.conf", "");
        writeFile(base + "/lib/librud.so", "");
        writeFile(base + "/lib/KeloDefaultSecurity.so", "");
    }
    void TearDown() override { ::chmod(store_.c_str(), 0755); }

    ToolResult run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) {
        env.emplace("KELO_SYSCONF", store_);
        env.emplace("KELO_HOME", cli_test::UNSET);
        return runTool(KELOSWITCH, args, env);
    }
    std::string storedValue(const std::string& name) {
        const std::string command = "sh -c '. " + store_ + "/environment.sh; printf %s \"$" + name + "\"' > " + root_ + "/v";
        EXPECT_EQ(0, std::system(command.c_str()));
        return readFile(root_ + "/v");
    }
    std::string bin() const { return solo_ + "/4.0/linux-x86_64/bin"; }
    std::string etc() const { return solo_ + "/4.0/linux-x86_64/etc"; }
    std::string lib() const { return solo_ + "/4.0/linux-x86_64/lib"; }
    std::string ankLib() const { return solo_ + "/4.0/linux-x86_64/ank_lib"; }

    testing_util::TempDir dir_;
    std::string root_, store_, solo_;
};

TEST_F(KeloSwitchTest, SoloSwitchPutsTheInstallationFirstAndKeepsEveryOtherEntry) {
    writeFile(store_ + "/environment.sh", "Path='/usr/bin:" + ankLib() + ":/opt/tools/bin:/usr/local/bin'\n"
                                          "ANK_CONFDIR='/old/conf'\nKELO_HOME='/old'\n");
    const ToolResult result = run({"vorsolo", solo_});
    ASSERT_EQ(0, result.status) << result.err;
    EXPECT_EQ(bin() + ":" + etc() + ":" + lib() + ":/usr/bin:/opt/tools/bin:/usr/local/bin:", storedValue("Path"));
    EXPECT_EQ(solo_, storedValue("KELO_HOME"));
    EXPECT_EQ(std::string::npos, readFile(store_ + "/environment.sh").find("ANK_CONFDIR"));
    EXPECT_NE(std::string::npos, result.out.find("Successfully switched to the Solo installation " + solo_));
    struct stat status {};
    ASSERT_EQ(0, ::stat((store_ + "/environment.sh").c_str(), &status));

    // The report names the Solo installation for this process and for the machine.
    const ToolResult info = run({"info", "-l"}, {{"PATH", lib() + ":/usr/bin"}, {"KELO_HOME", solo_}});
    ASSERT_EQ(0, info.status) << info.err;
    EXPECT_NE(std::string::npos, info.out.find("This environment runs against Voralis Solo Edition.")) << info.out;
    EXPECT_NE(std::string::npos, info.out.find("Programs started from now on run against Voralis Solo Edition."))
        << info.out;
    EXPECT_NE(std::string::npos, info.out.find("KELO_HOME: " + solo_)) << info.out;
}

TEST_F(KeloSwitchTest, AFreshStoreGetsAHostReadableFileAndALongPathSurvivesWhole) {
    const ToolResult first = run({"VORSOLO", solo_ + "/"});
    ASSERT_EQ(0, first.status) << first.err;
    EXPECT_EQ(bin() + ":" + etc() + ":" + lib() + ":", storedValue("Path"));
    struct stat status {};
    ASSERT_EQ(0, ::stat((store_ + "/environment.sh").c_str(), &status));
    EXPECT_EQ(0644u, status.st_mode & 07777);

    std::string longPath;
    while (longPath.size() < 5000) longPath += "/opt/some/rather/long/tool/folder" + std::to_string(longPath.size()) + ":";
    writeFile(store_ + "/environment.sh", "Path='" + longPath + "'\n");
    ASSERT_EQ(0, run({"vorsolo", solo_}).status);
    EXPECT_EQ(bin() + ":" + etc() + ":" + lib() + ":" + longPath, storedValue("Path"));
}

TEST_F(KeloSwitchTest, AStoreThatCannotBeReadOrWrittenIsLeftAlone) {
    // environment.sh that opens but cannot be read: nothing is written.
    makeDirs(store_ + "/environment.sh");
    ToolResult result = run({"vorsolo", solo_});
    EXPECT_EQ(1, result.status);
    EXPECT_NE(std::string::npos, result.out.find("Failed to switch to the Solo installation.")) << result.out;
    struct stat status {};
    ASSERT_EQ(0, ::stat((store_ + "/environment.sh").c_str(), &status));
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    ::rmdir((store_ + "/environment.sh").c_str());

    // A store whose file cannot be replaced: the failure message and status 1, the file as it was.
    const std::string before = "Path='/usr/bin'\n";
    writeFile(store_ + "/environment.sh", before);
    makeDirs(store_ + "/environment.sh.tmp");
    result = run({"vorsolo", solo_});
    EXPECT_EQ(1, result.status);
    EXPECT_NE(std::string::npos, result.out.find("Failed to switch to the Solo installation.")) << result.out;
    EXPECT_EQ(before, readFile(store_ + "/environment.sh"));
    writeFile(ankLib() + "/librud.so", "");
    result = run({"vor", "-s", solo_});
    EXPECT_EQ(1, result.status);
    EXPECT_NE(std::string::npos, result.err.find("Failed to switch to the grid environment.")) << result.err;
    EXPECT_EQ(before, readFile(store_ + "/environment.sh"));
    ::rmdir((store_ + "/environment.sh.tmp").c_str());
    ::unlink((store_ + "/environment.sh").c_str());

    // A user who may not write the store: the message, status 1, nothing written.
    if (::getuid() != 0) GTEST_SKIP() << "needs root to run the tool as another user";
    const std::string copies = root_ + "/copies";
    makeDirs(copies);
    const std::string keloswitch = testing_util::copyForOtherUsers(KELOSWITCH, copies);
    result = runTool("/usr/bin/setpriv",
                     {"--reuid=65534", "--regid=65534", "--clear-groups", keloswitch, "vorsolo", solo_},
                     {{"KELO_SYSCONF", store_}, {"LD_LIBRARY_PATH", copies}});
    EXPECT_EQ(1, result.status);
    EXPECT_NE(std::string::npos, result.err.find("administrator privileges")) << result.err;
    EXPECT_NE(0, ::access((store_ + "/environment.sh").c_str(), F_OK));
    // -h is still answered.
    result = runTool("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", keloswitch, "vor", "-h"},
                     {{"KELO_SYSCONF", store_}, {"LD_LIBRARY_PATH", copies}});
    EXPECT_EQ(0, result.status);
    EXPECT_NE(std::string::npos, result.out.find("Usage: keloswitch vor")) << result.out;
}

// The usage lists exactly the sub-commands the tool takes: each answers -h
// with its own usage.
TEST_F(KeloSwitchTest, UsageListsTheSubCommandsTaken) {
    const ToolResult top = run({"-h"});
    ASSERT_EQ(0, top.status) << top.err;
    const std::vector<std::string> listed = cli_test::listedSubCommands(top.out);
    EXPECT_EQ((std::vector<std::string>{"vor", "vorsolo", "info"}), listed) << top.out;
    for (const std::string& name : listed) {
        const ToolResult own = run({name, "-h"});
        EXPECT_EQ(0, own.status) << name << own.err;
        EXPECT_EQ(0u, own.out.find("Usage: keloswitch " + name + " ")) << own.out;
        EXPECT_EQ("", own.err);
    }
}

TEST_F(KeloSwitchTest, CommandLineChoicesAndTheirStatus) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {{"VOR", "-h"}, 0, "Usage: keloswitch vor [-e ank_home_dir]", ""},
        {{"-h"}, 0, "where 'command' is", ""},
        {{}, 1, "Usage: keloswitch [command]", "A sub-command is required."},
        {{"ank"}, 1, "Usage: keloswitch [command]", "The sub-command ank is not known."},
        {{"sdk"}, 1, "Usage: keloswitch [command]", "The sub-command sdk is not known."},
        {{"info", "a"}, 1, "Usage: keloswitch info", "Too many arguments."},
        {{"vor", "-u", "someone"}, 1, "Usage: keloswitch vor", ""},
        {{"vorsolo"}, 1, "Usage: keloswitch vorsolo", "KELO_HOME is not set"},
        {{"vorsolo", "/nonexistent/solo"}, 1, "Usage: keloswitch vorsolo", "/nonexistent/solo does not exist"},
        {{"vor", "-n", "nosuch"}, 255, "The cluster nosuch is not registered on this host.", ""},
    };
    for (const auto& c : cases) {
        const ToolResult result = run(c.args);
        std::string line;
        for (const std::string& arg : c.args) line += arg + " ";
        EXPECT_EQ(c.status, result.status) << line << result.out << result.err;
        EXPECT_NE(std::string::npos, result.out.find(c.out)) << line << result.out;
        EXPECT_NE(std::string::npos, result.err.find(c.err)) << line << result.err;
    }
}

TEST_F(KeloSwitchTest, ClusterSwitchByHomeAndByName) {
    // vor -s S: the orchestration library of the Solo installation comes first.
    writeFile(ankLib() + "/librud.so", "");
    writeFile(store_ + "/environment.sh", "Path='/usr/bin'\n");
    ToolResult result = run({"vor", "-s", solo_});
    ASSERT_EQ(0, result.status) << result.out << result.err;
    EXPECT_EQ(ankLib() + ":" + bin() + ":" + etc() + ":" + lib() + ":/usr/bin:", storedValue("Path"));
    EXPECT_EQ(solo_ + "/conf", storedValue("ANK_CONFDIR"));
    EXPECT_NE(std::string::npos, result.out.find("Successfully switched to grid environment")) << result.out;

    // A registered cluster by name.
    makeDirs(store_ + "/clusters");
    writeFile(store_ + "/clusters/prod", "ANK_CONFDIR='/c/conf'\nANK_LIBDIR='/c/lib'\nKELO_HOME='/c/kelo'\n");
    result = run({"vor", "-n", "prod"});
    ASSERT_EQ(0, result.status) << result.out << result.err;
    EXPECT_EQ("/c/kelo", storedValue("KELO_HOME"));
    EXPECT_EQ("/c/conf", storedValue("ANK_CONFDIR"));
    EXPECT_EQ(0u, storedValue("Path").find("/c/lib:"));
    result = run({"vor", "-n", "nosuch"});
    EXPECT_EQ(255, result.status);
    EXPECT_NE(std::string::npos, result.out.find("  prod: /c/conf")) << result.out;
}

}  // namespace
