/*
 * Checks directory creation on a real temporary folder, looking at the modes on disk, the returned
 * codes and the stored error. The two creator functions share one walk, so the tests mainly tell
 * apart their failure codes. The last test covers the throwing wrapper.
 */
#include "common/files/MakeDirectories.h"
#include "common/files/VorDirectoryCreator.h"
#include "base/VorException.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Gives 0 for a path that cannot be examined, so a missing directory fails the comparison with
// 0700. The mask keeps the set-id and sticky bits, so an unexpected one shows up too.
mode_t directoryCreatorTestModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(DirectoryCreatorTest, CreatesEveryMissingLevel) {
    testing_util::TempDir dir;
    std::string path = dir.path() + "/a/bb/c";
    EXPECT_EQ(0, VorDirectoryCreator::createDirectories(path.c_str()));
    EXPECT_EQ(0700u, directoryCreatorTestModeOf(dir.path() + "/a"));
    EXPECT_EQ(0700u, directoryCreatorTestModeOf(path));
    // Again: nothing changes, still success.
    EXPECT_EQ(0, VorDirectoryCreator::createDirectories(path.c_str()));
}

// With a final name of one character the walk stands on the path's last index, a branch of its own
// that must still make the whole path.
TEST(DirectoryCreatorTest, LastLevelOfOneCharacterIsCreated) {
    testing_util::TempDir dir;
    std::string path = dir.path() + "/x/y";
    EXPECT_EQ(0, VorDirectoryCreator::createDirectories(path.c_str()));
    EXPECT_TRUE(testing_util::fileExists(path));
}

// The doubled backslash is one character in the path, so "p\q" is a single directory.
TEST(DirectoryCreatorTest, BackslashIsAnOrdinaryCharacterOnLinux) {
    testing_util::TempDir dir;
    std::string path = dir.path() + "/p\\q/r";
    EXPECT_EQ(0, VorDirectoryCreator::createDirectoriesBackslash(path.c_str(), 0700));
    EXPECT_TRUE(testing_util::fileExists(dir.path() + "/p\\q"));
    EXPECT_EQ(0700u, directoryCreatorTestModeOf(path));
}

TEST(DirectoryCreatorTest, FailureCarriesTheComponentCode) {
    testing_util::TempDir dir;
    testing_util::writeFile(dir.file("file"), "x");
    // A regular file stands where a parent directory is needed, so "sub" cannot be made and the
    // final check fails.
    std::string path = dir.path() + "/file/sub";
    EXPECT_EQ(static_cast<int32_t>(0x8900ea62), VorDirectoryCreator::createDirectories(path.c_str()));
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    ASSERT_NE(nullptr, error);
    ASSERT_EQ(2u, error->getArguments().size());
    EXPECT_STREQ(path.c_str(), error->getArguments()[0].c_str());
    EXPECT_GT(error->getArguments()[1].length(), 0u);
    EXPECT_EQ(static_cast<int32_t>(0x8d00ea62), VorDirectoryCreator::createDirectoriesBackslash(path.c_str(), 0700));
    delete vor::takeLastError();
}

// The file passes the read and write check, so only the directory test in createAll refuses it.
TEST(DirectoryCreatorTest, ARegularFileAtThePathIsAFailureNotADirectory) {
    testing_util::TempDir dir;
    testing_util::writeFile(dir.file("file"), "x");
    EXPECT_EQ(static_cast<int32_t>(0x8900ea62), VorDirectoryCreator::createDirectories(dir.file("file").c_str()));
    delete vor::takeLastError();
    EXPECT_EQ(static_cast<int32_t>(0x8d00ea62),
              VorDirectoryCreator::createDirectoriesBackslash(dir.file("file").c_str(), 0700));
    delete vor::takeLastError();
    EXPECT_EQ("x", testing_util::readFile(dir.file("file"))) << "the file is left alone";
}

}  // namespace

namespace {

TEST(MakeDirectoriesTest, EveryLevelGets0700AndAFailureIsThrown) {
    testing_util::TempDir dir;
    // The umask belongs to the whole process, so it is fixed here and put back below. 022 takes
    // nothing from 0700.
    const mode_t previous = umask(022);
    // With the closing slash, the walk makes ".../c" at the last separator and then stands at the
    // end of the path, which ends the loop.
    const std::string path = dir.path() + "/a/b/c/";
    vor::makeDirectories(path.c_str());
    EXPECT_EQ(0700u, directoryCreatorTestModeOf(dir.path() + "/a"));
    EXPECT_EQ(0700u, directoryCreatorTestModeOf(dir.path() + "/a/b/c"));
    // Again: nothing to do.
    vor::makeDirectories(path.c_str());

    testing_util::writeFile(dir.file("plain"), "x");
    int32_t code = 0;
    try {
        vor::makeDirectories((dir.file("plain") + "/d/").c_str());
    } catch (VorException* e) {
        // The exception arrives as a pointer, and the catcher deletes both the error record and
        // the exception.
        code = e->getCode();
        delete e->getErrorInfo();
        delete e;
    }
    umask(previous);
    EXPECT_EQ(static_cast<int32_t>(0x8900ea62u), code);
}

}  // namespace
