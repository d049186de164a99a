#include "servers/repositoryService/bax/storage/baxmanagerutils.h"
#include "servers/repositoryService/bax/storage/ModuleNames.h"

#include "testing/LogCollector.h"
#include "common/memory/SyncVorMessageBlock.h"
#include "testing/TempDir.h"
#include "servers/repositoryService/bax/storage/VorFileCache.h"

#include <ace/Message_Block.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

using testing_util::fileExists;
using testing_util::readFile;
using testing_util::writeFile;
namespace fs = std::filesystem;

mode_t modeOf(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// A block over a copy of the text; released when the holder goes.
struct Block {
    explicit Block(const std::string& text) : block(new SyncVorMessageBlock(text.size())) {
        block->copy(text.data(), text.size());
    }
    ~Block() { block->release(); }
    ACE_Message_Block* block;
};

std::string contentOf(const ACE_Message_Block* block) { return std::string(block->rd_ptr(), block->length()); }

// Runs the body in a child process as an unprivileged user (nobody when the
// test runs as root, which no permission stops), after giving that user the
// folder; the child's exit status is the body's result plus 10. The child
// starts in the folder that holds ownFolder, so that the body reaches it by
// its name whatever the folders above allow that user (a temporary folder of
// mode 0700 lets nobody else through).
int runUnprivileged(const std::string& ownFolder, const std::function<int()>& body) {
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (uid == 0) {
        struct passwd* nobody = ::getpwnam("nobody");
        if (!nobody) return -100;
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        for (auto& entry : fs::recursive_directory_iterator(ownFolder))
            if (::lchown(entry.path().c_str(), uid, gid) != 0) return -101;
        if (::chown(ownFolder.c_str(), uid, gid) != 0) return -101;
    }
    pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(fs::path(ownFolder).parent_path().c_str()) != 0) ::_exit(1);
        if (::geteuid() == 0 && (::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(1);
        ::_exit(body() + 10);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) - 10 : -102;
}

class BaxManagerUtilsTest : public ::testing::Test {
protected:
    testing_util::TempDir dir;
};

TEST_F(BaxManagerUtilsTest, ParseOutDirTakesTheTextBeforeTheLastSeparator) {
    struct Case {
        const char* path;
        const char* directory;
    } cases[] = {
        {"/repo/pkg.zip", "/repo"}, {"pkg.zip", ""},    {"/pkg.zip", ""}, {nullptr, ""},
        {"a/b\\c", "a/b"},          {"a\\b/c", "a\\b"}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.directory, baxmanagerutils::parseOutDir(c.path).c_str()) << (c.path ? c.path : "null");
}

TEST_F(BaxManagerUtilsTest, AssertPathCreatesMissingFoldersPrivately) {
    ::umask(022);
    fs::create_directory(dir.file("x"));
    ::chmod(dir.file("x").c_str(), 0755);
    EXPECT_EQ(1, baxmanagerutils::assertPath(dir.file("x").c_str()));
    EXPECT_EQ(0755u, modeOf(dir.file("x"))) << "an existing folder keeps its mode";

    EXPECT_EQ(0, baxmanagerutils::assertPath(dir.file("x/y/z").c_str()));
    EXPECT_EQ(0700u, modeOf(dir.file("x/y")));
    EXPECT_EQ(0700u, modeOf(dir.file("x/y/z")));

    // A parent that is a file: nothing can be made below it.
    writeFile(dir.file("plain"), "p");
    testing_util::LogCollector log("CLI.dpl.baxmanagerutils");
    EXPECT_EQ(-1, baxmanagerutils::assertPath(dir.file("plain/sub/deeper").c_str()));
    EXPECT_TRUE(
        log.contains("DEBUG", "baxmanagerutils::assertPath(): Could not create directory: " + dir.file("plain/sub")));
}

TEST_F(BaxManagerUtilsTest, CreateFileReplacesOrExtendsAndLeavesThePrivateMode) {
    ::umask(0);
    const std::string path = dir.file("pkg.zip");
    Block first("first"), second("-second");
    ASSERT_EQ(0, baxmanagerutils::createFile(path.c_str(), first.block, O_TRUNC));
    EXPECT_EQ("first", readFile(path));
    EXPECT_EQ(0600u, modeOf(path));
    ASSERT_EQ(0, baxmanagerutils::createFile(path.c_str(), second.block, O_APPEND));
    EXPECT_EQ("first-second", readFile(path));
    ASSERT_EQ(0, baxmanagerutils::createFile(path.c_str(), second.block, O_TRUNC));
    EXPECT_EQ("-second", readFile(path));
    EXPECT_EQ(0, baxmanagerutils::fileSize(dir.file("missing").c_str()));
    EXPECT_EQ(7, baxmanagerutils::fileSize(path.c_str()));

    // Only the unread bytes are written, and an empty block makes an empty file.
    first.block->rd_ptr(2);
    ASSERT_EQ(0, baxmanagerutils::createFile(path.c_str(), first.block, O_TRUNC));
    EXPECT_EQ("rst", readFile(path));
    Block empty("");
    ASSERT_EQ(0, baxmanagerutils::createFile(path.c_str(), empty.block, O_TRUNC));
    EXPECT_EQ("", readFile(path));

    testing_util::LogCollector log("CLI.dpl.baxmanagerutils");
    EXPECT_EQ(-1, baxmanagerutils::createFile(dir.file("missing/pkg.zip").c_str(), first.block, O_TRUNC));
    EXPECT_TRUE(
        log.contains("DEBUG", "baxmanagerutils::createFile(): Can not create/open: " + dir.file("missing/pkg.zip")));
}

TEST_F(BaxManagerUtilsTest, ReadFileHandsOutTheWholeFileOrNothing) {
    writeFile(dir.file("empty"), "");
    writeFile(dir.file("data"), std::string(3 * 1024 * 1024 + 7, 'd'));

    ACE_Message_Block* block = nullptr;
    ASSERT_EQ(0, baxmanagerutils::readFile(dir.file("empty").c_str(), &block));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, block->length());
    block->release();

    ASSERT_EQ(0, baxmanagerutils::readFile(dir.file("data").c_str(), &block));
    EXPECT_EQ(readFile(dir.file("data")), contentOf(block));
    block->release();

    testing_util::LogCollector log("CLI.dpl.baxmanagerutils");
    ACE_Message_Block* untouched = reinterpret_cast<ACE_Message_Block*>(0x1);
    EXPECT_EQ(-1, baxmanagerutils::readFile(dir.file("missing").c_str(), &untouched));
    EXPECT_EQ(reinterpret_cast<ACE_Message_Block*>(0x1), untouched);
    EXPECT_TRUE(log.contains("DEBUG", "baxmanagerutils::readFile(): Can not open: " + dir.file("missing")));
}

TEST_F(BaxManagerUtilsTest, ReadFileOfAFifoFailsWithoutWaiting) {
    // No writer ever opens the FIFO: a blocking open would never return.
    ASSERT_EQ(0, ::mkfifo(dir.file("fifo").c_str(), 0600));
    ACE_Message_Block* block = nullptr;
    EXPECT_EQ(-1, baxmanagerutils::readFile(dir.file("fifo").c_str(), &block));
    EXPECT_EQ(nullptr, block);
}

TEST_F(BaxManagerUtilsTest, ReadFileOfAFileShorterThanItsSizeFails) {
    // The kernel reports a size of a page for this file and gives a few
    // bytes: the read comes back with 0 bytes before the size is reached,
    // as it does for a file shortened while it is read.
    const char* path = "/sys/devices/system/cpu/online";
    struct stat info;
    if (::stat(path, &info) != 0 || info.st_size <= static_cast<off_t>(readFile(path).size()))
        GTEST_SKIP() << "no file whose size exceeds its content";
    testing_util::LogCollector log("CLI.dpl.baxmanagerutils");
    ACE_Message_Block* block = reinterpret_cast<ACE_Message_Block*>(0x1);
    EXPECT_EQ(-1, baxmanagerutils::readFile(path, &block));
    EXPECT_EQ(nullptr, block);
    EXPECT_TRUE(log.contains(
        "DEBUG", std::string("baxmanagerutils::readFile(): Can not read file (in the loop) into memory: ") + path));
}

TEST_F(BaxManagerUtilsTest, FindFileTakesTheFirstStoredFileNeverAnUploadInProgress) {
    fs::create_directories(dir.file("pkg/sub"));
    writeFile(dir.file("pkg/.nfs1"), "n");
    writeFile(dir.file("outside"), "o");
    fs::create_symlink(dir.file("outside"), dir.file("pkg/link"));
    ACE_CString name = "stale";
    EXPECT_EQ(-1, baxmanagerutils::findFile(dir.file("pkg").c_str(), name));
    EXPECT_STREQ("", name.c_str());

    // An upload in progress is no stored file, alone or beside the previous version.
    writeFile(bax::uploadPath(dir.file("pkg").c_str(), "calc.zip").c_str(), "half");
    EXPECT_EQ(-1, baxmanagerutils::findFile(dir.file("pkg").c_str(), name));
    EXPECT_STREQ("", name.c_str());
    writeFile(dir.file("pkg/calc.zip"), "c");
    EXPECT_EQ(0, baxmanagerutils::findFile(dir.file("pkg").c_str(), name));
    EXPECT_STREQ("calc.zip", name.c_str());
    EXPECT_EQ(-1, baxmanagerutils::findFile(dir.file("missing").c_str(), name));
    EXPECT_STREQ("", name.c_str());
}

TEST_F(BaxManagerUtilsTest, DeleteAndCopyFiles) {
    writeFile(dir.file("source"), "bytes");
    writeFile(dir.file("target"), "older and longer");
    EXPECT_EQ(0, baxmanagerutils::copyFile(dir.file("source").c_str(), dir.file("target").c_str()));
    EXPECT_EQ("bytes", readFile(dir.file("target")));
    EXPECT_EQ(-1, baxmanagerutils::copyFile(dir.file("missing").c_str(), dir.file("target").c_str()));

    ::chmod(dir.file("target").c_str(), 0400);
    EXPECT_EQ(0, baxmanagerutils::deleteFile(dir.file("target").c_str()));
    EXPECT_FALSE(fileExists(dir.file("target")));
    testing_util::LogCollector log("CLI.dpl.baxmanagerutils");
    EXPECT_EQ(-1, baxmanagerutils::deleteFile(dir.file("target").c_str()));
    EXPECT_TRUE(log.contains("DEBUG", "baxmanagerutils::deleteFile(): Delete file failed: " + dir.file("target")));
}

TEST_F(BaxManagerUtilsTest, DeleteDirRemovesATreeWithReadOnlyFiles) {
    EXPECT_EQ(1, baxmanagerutils::deleteDir(dir.file("missing").c_str()));

    fs::create_directories(dir.file("tree/a/b"));
    writeFile(dir.file("tree/a/b/readonly"), "r");
    ::chmod(dir.file("tree/a/b/readonly").c_str(), 0400);
    writeFile(dir.file("tree/top"), "t");
    EXPECT_EQ(0, baxmanagerutils::deleteDir(dir.file("tree").c_str()));
    EXPECT_FALSE(fileExists(dir.file("tree")));
}

TEST_F(BaxManagerUtilsTest, DeleteDirDropsTheCachedCopiesOfItsFiles) {
    fs::create_directories(dir.file("tree"));
    const std::string path = dir.file("tree/pkg.zip");
    writeFile(path, "old");
    ACE_Message_Block* block = nullptr;
    ASSERT_EQ(0, VorFileCache::instance()->readFile(path.c_str(), &block));
    block->release();

    ASSERT_EQ(0, baxmanagerutils::deleteDir(dir.file("tree").c_str()));
    fs::create_directories(dir.file("tree"));
    writeFile(path, "new");
    ASSERT_EQ(0, VorFileCache::instance()->readFile(path.c_str(), &block));
    EXPECT_EQ("new", contentOf(block));
    block->release();
    VorFileCache::instance()->closeFile(path.c_str());
}

TEST_F(BaxManagerUtilsTest, DeleteDirRemovesLinksAndNeverFollowsThem) {
    // A folder outside the tree, reached through links inside it.
    fs::create_directories(dir.file("home/docs"));
    writeFile(dir.file("home/docs/letter"), "keep");
    writeFile(dir.file("home/note"), "keep");
    fs::create_directories(dir.file("tree/pkg"));
    fs::create_directory_symlink(dir.file("home"), dir.file("tree/pkg/home"));
    fs::create_symlink(dir.file("home/note"), dir.file("tree/note"));
    fs::create_symlink(dir.file("nowhere"), dir.file("tree/dangling"));

    EXPECT_EQ(0, baxmanagerutils::deleteDir(dir.file("tree").c_str()));
    EXPECT_FALSE(fileExists(dir.file("tree")));
    EXPECT_EQ("keep", readFile(dir.file("home/docs/letter")));
    EXPECT_EQ("keep", readFile(dir.file("home/note")));

    // The path itself a link: the link goes, the folder it names stays.
    fs::create_directory_symlink(dir.file("home"), dir.file("alias"));
    EXPECT_EQ(0, baxmanagerutils::deleteDir(dir.file("alias").c_str()));
    EXPECT_FALSE(fs::is_symlink(dir.file("alias")));
    EXPECT_EQ("keep", readFile(dir.file("home/docs/letter")));
}

TEST_F(BaxManagerUtilsTest, DeleteDirGoesOnPastAnEntryThatStays) {
    const std::string tree = dir.file("tree");
    fs::create_directories(tree + "/locked");
    writeFile(tree + "/first", "1");
    writeFile(tree + "/locked/stays", "s");
    writeFile(tree + "/last", "2");
    ::chmod(dir.path().c_str(), 0711);  // the unprivileged user passes through
    ::chmod((tree + "/locked").c_str(), 0500);

    int result = runUnprivileged(tree, [&] {
        testing_util::LogCollector log("CLI.dpl.baxmanagerutils");
        int deleted = baxmanagerutils::deleteDir("tree");
        bool logged = log.contains("DEBUG", "baxmanagerutils::deleteDir(): Delete subtree failed: tree. Last error is: " +
                                                std::to_string(EACCES));
        return logged ? deleted : 50;
    });
    ::chmod((tree + "/locked").c_str(), 0700);
    EXPECT_EQ(-1, result);
    EXPECT_FALSE(fileExists(tree + "/first"));
    EXPECT_FALSE(fileExists(tree + "/last"));
    EXPECT_TRUE(fileExists(tree + "/locked/stays"));
}

}  // namespace
