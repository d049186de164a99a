/*
 * Checks an output file that has no name on disk through its descriptor, its size and reads from
 * either end. Each test builds its own file, so no test relies on another's bytes. One also
 * changes the process's TMPDIR, and puts it back before it checks anything.
 */
#include "common/process/UnnamedOutputFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

void writeAll(int fd, const std::string& text) {
    // A short write fails here too, but the assertion leaves only this helper, so the calling test
    // runs on.
    ASSERT_EQ(static_cast<ssize_t>(text.size()), ::write(fd, text.data(), text.size()));
}

TEST(UnnamedOutputFileTest, AFreshFileIsPrivateAndEmpty) {
    const UnnamedOutputFile file("unnamed-test");
    ASSERT_GE(file.fd(), 0);
    struct stat info;
    ASSERT_EQ(0, ::fstat(file.fd(), &info));
    EXPECT_EQ(0u, info.st_nlink) << "the file has no name left";
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    EXPECT_EQ(0, file.size());
    EXPECT_EQ("", file.head(10));
    EXPECT_EQ("", file.tail(10));
}

TEST(UnnamedOutputFileTest, HeadAndTailReadTheirEndWhateverTheWriterLeftTheOffsetAt) {
    const UnnamedOutputFile file("unnamed-test");
    ASSERT_GE(file.fd(), 0);
    writeAll(file.fd(), "first line\nsecond line\nlast line\n");
    // 11 + 12 + 10 bytes, newlines counted; the write left the offset at 33, where a plain read
    // would find nothing.
    EXPECT_EQ(33, file.size());
    struct Case {
        size_t most;
        const char* head;
        const char* tail;
    };
    const Case cases[] = {
        {5, "first", "line\n"},
        {10, "first line", "last line\n"},
        {33, "first line\nsecond line\nlast line\n", "first line\nsecond line\nlast line\n"},
        {1000, "first line\nsecond line\nlast line\n", "first line\nsecond line\nlast line\n"},
        {0, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.head, file.head(c.most)) << c.most;
        EXPECT_EQ(c.tail, file.tail(c.most)) << c.most;
    }
}

TEST(UnnamedOutputFileTest, AFolderThatCannotHoldFilesGivesNoFileAndEmptyReads) {
    const char* before = std::getenv("TMPDIR");
    // Copied, since setenv may invalidate the string getenv returned.
    const std::string saved = before ? before : "";
    ::setenv("TMPDIR", "/nonexistent-folder-of-the-test", 1);
    const UnnamedOutputFile file("unnamed-test");
    if (before)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(-1, file.fd());
    EXPECT_EQ(0, file.size());
    EXPECT_EQ("", file.tail(10));
}

}  // namespace
