/*
 * Drives the choice of a log index against real lock files in a temporary folder, checking which
 * index comes back, the modes of what is made and what a release removes. The chosen index is
 * state of the whole process, so it is released between choices and after each case.
 */
#include "common/logging/LogIndex.h"
#include "common/logging/Logging.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

using testing_util::TempDir;

mode_t logIndexTestModeOf(const std::string& path) {
    struct stat status;
    // lstat looks at a link itself, not its target, and a path that is missing gives 0, which a
    // case below reads as removed.
    return lstat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

bool isLink(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

class LogIndexTest : public ::testing::Test {
protected:
    void TearDown() override { vor::releaseLogIndex(); }

    int choose() { return vor::chooseLogIndex("tep", (dir.path() + "/logs/tep.h.A").c_str(), locks.c_str()); }

    // The lock file of index 1, found by taking it once and letting it go.
    std::string firstLockFile() {
        EXPECT_EQ(1, choose());
        const std::string path = vor::logIndexLockFile().c_str();
        vor::releaseLogIndex();
        return path;
    }

    TempDir dir;
    // Declared after dir because it is built from dir's path, and members are initialised in this
    // order.
    std::string locks = dir.path() + "/work/locks";
};

TEST_F(LogIndexTest, TheFirstFreeIndexHoldsAnOwnerOnlyLockInTheStacksFolderRemovedOnRelease) {
    ASSERT_EQ(1, choose());
    const std::string lock = vor::logIndexLockFile().c_str();
    EXPECT_EQ(locks + "/", lock.substr(0, locks.size() + 1));
    EXPECT_EQ(0700u, logIndexTestModeOf(locks));
    EXPECT_EQ(0600u, logIndexTestModeOf(lock));
    EXPECT_EQ("1", std::string(vor::logIndex().c_str()));
    vor::releaseLogIndex();
    EXPECT_EQ(0u, logIndexTestModeOf(lock)) << "the lock file is removed";

    // Another holder of index 1 (its flock on the file) makes the next index the choice.
    const int other = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A flock belongs to the open file description, so this separate open keeps index 1 busy even
    // within the same process.
    ASSERT_EQ(0, flock(other, LOCK_EX | LOCK_NB));
    EXPECT_EQ(2, choose());
    vor::releaseLogIndex();
    close(other);
}

// What another party placed at a lock's path is never opened through: the
// index counts as busy, and nothing appears where a link points.
TEST_F(LogIndexTest, ALinkOrAForeignFileAtALocksPathIsNotUsed) {
    const std::string lock = firstLockFile();
    const std::string target = dir.file("planted");
    ASSERT_EQ(0, symlink(target.c_str(), lock.c_str()));
    // Root gives the link to another user; without root it stays the test's own, and index 1 must
    // be passed over all the same.
    if (geteuid() == 0) { ASSERT_EQ(0, lchown(lock.c_str(), 65534, 65534)); }
    EXPECT_EQ(2, choose());
    vor::releaseLogIndex();
    EXPECT_FALSE(testing_util::fileExists(target));
    EXPECT_TRUE(isLink(lock));
    unlink(lock.c_str());

    // GTEST_SKIP returns from the case, so the lines after it run as root only.
    if (geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to make";
    testing_util::writeFile(lock, "");
    ASSERT_EQ(0, chown(lock.c_str(), 65534, 65534));
    EXPECT_EQ(2, choose());
}

TEST_F(LogIndexTest, ALinkedLockFolderGivesNoIndex) {
    TempDir elsewhere;
    ASSERT_EQ(0, mkdir(dir.file("work").c_str(), 0700));
    ASSERT_EQ(0, symlink(elsewhere.path().c_str(), locks.c_str()));
    EXPECT_EQ(0, choose());
    EXPECT_EQ("", std::string(vor::logIndexLockFile().c_str()));
    // rmdir succeeds only on an empty folder, so its 0 is the proof; the folder is made again
    // because elsewhere still stands for it.
    EXPECT_EQ(0, rmdir(elsewhere.path().c_str())) << "nothing was made in the link's target";
    mkdir(elsewhere.path().c_str(), 0700);
}

}  // namespace
