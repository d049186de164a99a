// The path, text, file and directory functions of deployutils.
#include "testing/TempDir.h"
#include "servers/repositoryService/keloDeployLib/deployutils.h"

#include <ace/Message_Block.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace deployutils;
using testing_util::fileExists;
using testing_util::TempDir;
using testing_util::writeFile;

std::string contents(const std::string& path) { return testing_util::readFile(path); }

std::string deployUtilsTestStr(const ACE_CString& text) { return std::string(text.c_str(), text.length()); }

TEST(DeployUtilsTexts, ArchiveSuffixes) {
    const struct {
        const char* name;
        bool archive;
    } cases[] = {{"pkg.ZIP", true},     {"pkg.tar.gz", true},  {"pkg.tgz", true},  {"pkg.Tar.Z", true},
                 {"pkg.jar", true},     {"pkg.tarx", false},   {"pkg.zip.bak", false}, {"pkg.rar", false},
                 {"zip", false},        {"", false}};
    for (const auto& c : cases) EXPECT_EQ(c.archive, checkFileSuffix(c.name)) << c.name;
    EXPECT_EQ(9u, archiveSuffixes().size());
}

TEST(DeployUtilsTexts, NamesOfPathsAndCommandLines) {
    const struct {
        const char* function;
        std::function<ACE_CString(const char*)> call;
        const char* input;
        const char* expected;
    } cases[] = {
        {"parseOutFile", [](const char* p) { return parseOutFile(p); }, "/apps/a/b.zip", "b.zip"},
        {"parseOutFile", [](const char* p) { return parseOutFile(p); }, "C:\\a\\b.zip", "b.zip"},
        {"parseOutFile", [](const char* p) { return parseOutFile(p); }, "b.zip", "b.zip"},
        {"parseOutFile", [](const char* p) { return parseOutFile(p); }, "/b.zip", "/b.zip"},
        {"parseOutFile", [](const char* p) { return parseOutFile(p); }, nullptr, ""},
        {"parseOutDir", [](const char* p) { return parseOutDir(p); }, "/apps/a/b.zip", "/apps/a"},
        {"parseOutDir", [](const char* p) { return parseOutDir(p); }, "b.zip", ""},
        {"parseOutApplicationName", [](const char* p) { return parseOutApplicationName(p); }, "/apps/myapp/pkg.zip",
         "myapp"},
        {"parseOutApplicationName", [](const char* p) { return parseOutApplicationName(p); }, "/apps/myapp/", "myapp"},
        {"parseOutApplicationName", [](const char* p) { return parseOutApplicationName(p); }, "/apps/myapp//",
         "myapp"},
        {"parseOutApplicationName", [](const char* p) { return parseOutApplicationName(p); }, "pkg.zip", "pkg.zip"},
        {"extractCmdFile", [](const char* p) { return extractCmdFile(p); }, "\"/opt/my app/setup\" -q -x",
         "/opt/my app/setup"},
        {"extractCmdFile", [](const char* p) { return extractCmdFile(p); }, "\"/opt/my app/setup\"",
         "/opt/my app/setup"},
        {"extractCmdFile", [](const char* p) { return extractCmdFile(p); }, "install.sh -a", "install.sh"},
        {"extractCmdFile", [](const char* p) { return extractCmdFile(p); }, "install.sh", "install.sh"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, deployUtilsTestStr(c.call(c.input))) << c.function << "(" << (c.input ? c.input : "null") << ")";
}

TEST(DeployUtilsTexts, CaseInsensitiveComparisonAnswersWhetherTheyDiffer) {
    EXPECT_FALSE(compareNoCase("/Dir/A", "/dir/a"));
    EXPECT_TRUE(compareNoCase("C:\\dir", "C:/dir"));
    EXPECT_TRUE(comparePath("/a/b", "/a/b/"));
    EXPECT_EQ("-42", deployUtilsTestStr(convertLongToString(-42)));
}

TEST(DeployUtilsTexts, SystemErrorTexts) {
    EXPECT_EQ("System error: 123456", deployUtilsTestStr(systemError(123456)));
    EXPECT_EQ("No such file or directory", deployUtilsTestStr(systemError(ENOENT)));
    errno = 0;
    EXPECT_EQ("", deployUtilsTestStr(systemError(0)));
    errno = EACCES;
    EXPECT_EQ("Permission denied", deployUtilsTestStr(systemError(0)));
}

class DeployUtilsFiles : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return folder.file(name); }
    TempDir folder;
};

TEST_F(DeployUtilsFiles, ADirectoryHoldingOnlyItsLockIsEmpty) {
    ::mkdir(path("m").c_str(), 0700);
    EXPECT_TRUE(isDirEmpty(path("m").c_str()));
    writeFile(path("m/.lock"), "");
    EXPECT_TRUE(isDirEmpty(path("m").c_str()));
    writeFile(path("m/a.txt"), "a");
    EXPECT_FALSE(isDirEmpty(path("m").c_str()));
    EXPECT_TRUE(isDirEmpty(path("missing").c_str()));
    EXPECT_TRUE(doesFileExist(path("m/a.txt").c_str()));
    EXPECT_FALSE(doesFileExist(path("m").c_str()));
    EXPECT_FALSE(doesFileExist(path("m/none").c_str()));
}

// Names removed in the folder, in order, as the kernel reports them.
std::vector<std::string> removals(int watch) {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + got;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(at);
            if ((event->mask & IN_DELETE) && event->len > 0) names.push_back(event->name);
            at += sizeof(inotify_event) + event->len;
        }
    return names;
}

TEST_F(DeployUtilsFiles, DeleteDirRemovesTheLastFileLast) {
    const std::string module = path("module");
    ::mkdir(module.c_str(), 0700);
    ::mkdir((module + "/sub").c_str(), 0700);
    writeFile(module + "/sub/deep.txt", "d");
    for (const char* name : {"a.txt", ".lock", "z.txt"}) writeFile(module + "/" + name, name);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, module.c_str(), IN_DELETE), 0);

    EXPECT_EQ(0, deleteDir(module.c_str(), (module + "/.lock").c_str()));
    EXPECT_FALSE(fileExists(module));
    const std::vector<std::string> removed = removals(watch);
    ::close(watch);
    ASSERT_EQ(4u, removed.size());
    EXPECT_EQ(".lock", removed.back());
    EXPECT_EQ(DEPLOY_NOTHING_TO_DO, deleteDir(module.c_str(), ""));
}

TEST_F(DeployUtilsFiles, DeleteDirNeverFollowsASymbolicLink) {
    const std::string outside = path("outside");
    ::mkdir(outside.c_str(), 0700);
    writeFile(outside + "/keep.txt", "keep");
    const std::string module = path("module");
    ::mkdir(module.c_str(), 0700);
    ASSERT_EQ(0, ::symlink(outside.c_str(), (module + "/link").c_str()));
    ASSERT_EQ(0, ::symlink(outside.c_str(), path("tree").c_str()));

    EXPECT_EQ(0, deleteDir(module.c_str(), ""));
    EXPECT_EQ(0, deleteDir(path("tree").c_str(), ""));
    EXPECT_FALSE(fileExists(module));
    struct stat info;
    EXPECT_NE(0, ::lstat(path("tree").c_str(), &info));
    EXPECT_EQ("keep", contents(outside + "/keep.txt"));
}

TEST_F(DeployUtilsFiles, CopyDirCopiesATwoLevelTree) {
    const std::string source = path("src");
    for (const char* folder : {"", "/bin", "/bin/lib"}) ::mkdir((source + folder).c_str(), 0700);
    writeFile(source + "/top.txt", "top");
    writeFile(source + "/bin/run", "run");
    writeFile(source + "/bin/lib/a.so", "so");
    writeFile(source + "/.nfs0001", "stale");
    ::mkdir(path("dst").c_str(), 0700);

    ASSERT_EQ(0, copyDir(source.c_str(), path("dst").c_str()));
    EXPECT_EQ("top", contents(path("dst/top.txt")));
    EXPECT_EQ("run", contents(path("dst/bin/run")));
    EXPECT_EQ("so", contents(path("dst/bin/lib/a.so")));
    EXPECT_FALSE(fileExists(path("dst/.nfs0001")));
    struct stat info;
    ASSERT_EQ(0, ::stat(path("dst/bin").c_str(), &info));
    EXPECT_EQ(0775u, info.st_mode & 0777);
}

TEST_F(DeployUtilsFiles, ByteRangeReadStopsAtTheEndOfTheFile) {
    writeFile(path("ten"), "0123456789");
    const int fd = ::open(path("ten").c_str(), O_RDONLY);
    char* buffer = nullptr;
    long got = -1;
    ASSERT_EQ(0, readFile(fd, &buffer, 0, 64000, &got));
    EXPECT_EQ(10, got);
    EXPECT_STREQ("0123456789", buffer);
    delete[] buffer;
    ACE_Message_Block block(8);
    ASSERT_EQ(0, readFile(fd, &block, 3, 7));
    EXPECT_EQ("3456", std::string(block.rd_ptr(), block.length()));
    EXPECT_EQ(0, ::lseek(fd, 0, SEEK_CUR)) << "the file position stays";
    ::close(fd);
}

TEST_F(DeployUtilsFiles, WholeFileReads) {
    ACE_CString text("kept");
    EXPECT_EQ(DEPLOY_FAILED, readFileToString(path("missing").c_str(), text));
    EXPECT_EQ("kept", deployUtilsTestStr(text));
    writeFile(path("empty"), "");
    EXPECT_EQ(0, readFileToString(path("empty").c_str(), text));
    EXPECT_EQ("kept", deployUtilsTestStr(text));
    writeFile(path("more"), std::string(70000, 'x') + "\n");
    EXPECT_EQ(0, readFileToString(path("more").c_str(), text));
    EXPECT_EQ(4u + 70001u, text.length());

    ACE_Message_Block* block = reinterpret_cast<ACE_Message_Block*>(1);
    EXPECT_EQ(DEPLOY_FAILED, readFile(path("missing").c_str(), &block));
    EXPECT_EQ(reinterpret_cast<ACE_Message_Block*>(1), block) << "untouched on an open failure";
    ASSERT_EQ(0, readFile(path("more").c_str(), &block));
    EXPECT_EQ(70001u, block->length());
    block->release();

    writeFile(path("lines"), "one\r\n\ntwo\nthree\n\n\n");
    std::vector<std::string> lines;
    for (const ACE_CString& line : readLinesFromFile(path("lines").c_str())) lines.push_back(deployUtilsTestStr(line));
    EXPECT_EQ((std::vector<std::string>{"one", "", "two", "three"}), lines);
}

TEST_F(DeployUtilsFiles, WritingAndAppending) {
    ACE_Message_Block data(16);
    data.copy("abc", 3);
    EXPECT_EQ(0, createFile(path("f").c_str(), &data));
    EXPECT_EQ(0, appendToFile(path("f").c_str(), ACE_CString("de")));
    EXPECT_EQ("abcde", contents(path("f")));
    EXPECT_EQ(0, createFile(path("f").c_str(), &data));
    EXPECT_EQ("abc", contents(path("f")));
    writeFile(path("g"), std::string(130000, 'g'));
    EXPECT_EQ(0, appendFile(path("g").c_str(), path("f").c_str()));
    EXPECT_EQ(3u + 130000u, contents(path("f")).size());
    EXPECT_EQ(DEPLOY_FAILED, appendFile(path("none").c_str(), path("f").c_str()));
    EXPECT_EQ(0, copyFile(path("f").c_str(), path("h").c_str()));
    EXPECT_EQ(contents(path("f")), contents(path("h")));
    EXPECT_EQ(0, deleteFile(path("h").c_str()));
    EXPECT_EQ(DEPLOY_FAILED, deleteFile(path("h").c_str()));
}

TEST_F(DeployUtilsFiles, AssertPathCreatesMissingParents) {
    EXPECT_EQ(DEPLOY_NOTHING_TO_DO, assertPath(folder.path().c_str(), false));
    EXPECT_EQ(0, assertPath(path("a/b/c").c_str(), false));
    struct stat info;
    ASSERT_EQ(0, ::stat(path("a/b/c").c_str(), &info));
    EXPECT_EQ(0775u, info.st_mode & 0777);
    writeFile(path("file"), "");
    EXPECT_LT(assertPath(path("file/sub").c_str(), false), 0);
}

}  // namespace
