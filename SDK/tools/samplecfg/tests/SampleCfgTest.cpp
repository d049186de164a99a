#include "testing/OtherUserCopy.h"
#include "testing/TempDir.h"
#include "CLI_R/common/tests/ToolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

using cli_test::runTool;
using cli_test::ToolResult;

namespace {

void writeFile(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void makeDirs(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0755);
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

const char SAMPLE[] =
    "v=@VERSION_NUM@ again @VERSION_NUM@\n"
    "home=@KELO_HOME@ lib=@LIB@\n"
    "ld=@VOR_LD_PATH@\n"
    "os=@INSTALL_OS_TYPE@ m=@MACHINE_TYPE@";  // no line end

// A home with the sample files under <home>/4.0 and the list beside it.
class SampleCfgTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = dir_.path();
        ::chmod(root_.c_str(), 0755);
        makeDirs(root_ + "/4.0/conf");
        writeFile(root_ + "/4.0/conf/a.xml", SAMPLE);
        writeFile(root_ + "/4.0/b.txt", "@MACHINE_TYPE@@MACHINE_TYPE@\n");
        list_ = root_ + "/list.cfg";
        // Header lines, a comment, a blank line, and a last line without line end.
        writeFile(list_, "#protocol=1\n#version=4.0\n// comment,1\n\nconf/a.xml,2\nb.txt,0");
    }
    // What a case made read-only can be removed with the folder.
    void TearDown() override { std::system(("chmod -R u+w '" + root_ + "'").c_str()); }

    ToolResult run(const std::vector<std::string>& args, const std::string& workDir = "") {
        return runTool(SAMPLECFG, args, {{"KELO_HOME", cli_test::UNSET}}, "", workDir);
    }

    testing_util::TempDir dir_;
    std::string root_, list_;
};

TEST_F(SampleCfgTest, TheSixTokensAreReplacedInEveryListedFile) {
    const struct {
        const char* what;
        std::vector<std::string> extra;
        std::string expectedA;
        std::string expectedB;
    } cases[] = {
        {"32-bit with a home",
         {"-m", "@MACHINE_TYPE@x"},
         "v=4.0 again 4.0\nhome=HOME lib=lib\nld=${KELO_HOME}/${VERSION_NUM}/${ANK_MACHINE_TYPE}/lib\n"
         "os=LINUX86 m=@MACHINE_TYPE@x",
         "@MACHINE_TYPE@x@MACHINE_TYPE@x\n"},
        {"64-bit by the OS type",
         {"-M", "mt", "-m", "ignored", "-o", "x64"},
         "v=4.0 again 4.0\nhome=HOME lib=lib64\nld=${KELO_HOME}/${VERSION_NUM}/${ANK_MACHINE_TYPE}/lib:${KELO_HOME}/"
         "${VERSION_NUM}/${ANK_MACHINE_TYPE}/lib64\nos=x64 m=mt",
         "mtmt\n"},
    };
    for (const auto& c : cases) {
        SetUp();
        std::vector<std::string> args{"-h", root_, "-c", list_, "-l", root_ + "/log", "-d", "INFO"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ToolResult result = run(args);
        EXPECT_EQ(0, result.status) << c.what << result.out;
        std::string expectedA = c.expectedA;
        expectedA.replace(expectedA.find("HOME"), 4, root_);
        EXPECT_EQ(expectedA, readFile(root_ + "/4.0/conf/a.xml")) << c.what;
        EXPECT_EQ(c.expectedB, readFile(root_ + "/4.0/b.txt")) << c.what;
        // The copy of the list is gone after a normal run.
        EXPECT_FALSE(exists(list_ + "_temp.kelodb")) << c.what;
        const std::string log = readFile(root_ + "/log");
        EXPECT_NE(std::string::npos, log.find("] INFO samplecfg ")) << log;
        EXPECT_NE(std::string::npos, log.find("Entering samplecfg::run")) << log;
        EXPECT_NE(std::string::npos, log.find("Finished execution -- cleaning up.")) << log;
        TearDown();
    }
}

TEST_F(SampleCfgTest, WithoutAHomePathsAreRelativeToTheInstallation) {
    const std::string work = root_ + "/x/y/z";
    makeDirs(work);
    const ToolResult result = run({"-m", "mt", "-c", list_, "-t"}, work);
    ASSERT_EQ(0, result.status) << result.out;
    EXPECT_NE(std::string::npos, readFile(root_ + "/4.0/conf/a.xml").find("home=../.. lib=lib\n"));
    EXPECT_NE(std::string::npos, result.out.find("Home not set.  It will be set to the relative path.")) << result.out;
}

TEST_F(SampleCfgTest, RefusedArgumentsAndFailedEntriesGiveTheirStatus) {
    // No -m: the usage, status 1, nothing touched.
    ToolResult result = run({"-h", root_, "-c", list_});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(0u, result.out.find("Usage: samplecfg \t -m <machine_type> \n")) << result.out;
    EXPECT_NE(std::string::npos, result.out.find("either NTX86 or LINUX86"));
    EXPECT_EQ("Fatal Error: Machine Type not defined.  See program usage.\n", result.err);
    EXPECT_EQ(SAMPLE, readFile(root_ + "/4.0/conf/a.xml"));
    EXPECT_FALSE(exists(list_ + "_temp.kelodb"));

    // An unknown option is named, before anything is touched; --help is the usage.
    for (const char* unknown : {"-x", "--bogus"}) {
        result = run({"-m", "mt", "-c", list_, unknown, "y"});
        EXPECT_EQ(1, result.status) << unknown;
        EXPECT_EQ(std::string("samplecfg: unknown option ") + unknown + ".\n", result.err);
        EXPECT_EQ(0u, result.out.find("Usage: samplecfg \t -m <machine_type> \n")) << result.out;
    }
    result = run({"--help"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(0u, result.out.find("Usage: samplecfg \t -m <machine_type> \n")) << result.out;
    EXPECT_EQ("", result.err);
    EXPECT_EQ(SAMPLE, readFile(root_ + "/4.0/conf/a.xml"));

    result = run({"-m", "mt", "-c", list_, "-d", "LOUD"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(0u, result.out.find("Fatal Error: Debug level not a proper level setting.")) << result.out;

    // An entry without a hint: status 1, the copy stays, readable by its owner only.
    writeFile(list_, "conf/a.xml\n");
    result = run({"-m", "mt", "-h", root_, "-c", list_});
    EXPECT_EQ(1, result.status);
    struct stat status {};
    ASSERT_EQ(0, ::stat((list_ + "_temp.kelodb").c_str(), &status));
    EXPECT_EQ(0600u, status.st_mode & 07777);
    EXPECT_EQ("conf/a.xml\n\n", readFile(list_ + "_temp.kelodb"));

    // A missing file: the run goes on unless it must stop (then -1, seen as 255).
    writeFile(list_, "conf/missing.xml,1\nb.txt,0\n");
    EXPECT_EQ(0, run({"-m", "mt", "-h", root_, "-c", list_}).status);
    EXPECT_EQ("mtmt\n", readFile(root_ + "/4.0/b.txt"));
    writeFile(root_ + "/4.0/b.txt", "@LIB@\n");
    EXPECT_EQ(255, run({"-m", "mt", "-h", root_, "-c", list_, "-s", "YES"}).status);
    EXPECT_EQ("@LIB@\n", readFile(root_ + "/4.0/b.txt"));
}

TEST_F(SampleCfgTest, AFileThatCannotBeReplacedKeepsItsBytes) {
    // A user who may read the samples but not write their folder.
    if (::getuid() != 0) GTEST_SKIP() << "needs root to run the tool as another user";
    ::chmod(root_.c_str(), 0777);
    ::chmod((root_ + "/4.0/conf").c_str(), 0555);
    ::chmod((root_ + "/4.0/conf/a.xml").c_str(), 0666);
    writeFile(list_, "conf/a.xml,2\n");
    // A copy the user can reach, whatever folder the build lies in.
    const std::string copies = root_ + "/copies";
    makeDirs(copies);
    const std::string samplecfg = testing_util::copyForOtherUsers(SAMPLECFG, copies);
    const ToolResult result = runTool("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", samplecfg,
                                                           "-m", "mt", "-h", root_, "-c", list_, "-s", "YES", "-t"},
                                      {{"LD_LIBRARY_PATH", copies}});
    EXPECT_EQ(255, result.status) << result.out;
    EXPECT_EQ(SAMPLE, readFile(root_ + "/4.0/conf/a.xml"));
    EXPECT_FALSE(exists(root_ + "/4.0/conf/a.xml.tmp"));
    EXPECT_NE(std::string::npos, result.out.find("Error: replaceString failed on file conf/a.xml")) << result.out;
}

}  // namespace
