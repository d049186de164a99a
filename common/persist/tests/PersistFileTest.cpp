/*
 * Checks PersistFile against real files in a temporary folder: modes, open flags, chained
 * transfers, large offsets, error codes with their arguments, and reopening. Contents and modes
 * are checked through separate helpers or stat where possible, so that the class is not judged
 * only by its own answers. Several tests depend on the position left by the step before, so their
 * statements and table rows cannot be reordered freely. Process-wide settings such as the umask
 * and the file size limit are put back after use.
 */
#include "common/persist/PersistFile.h"

#include "testing/ByteText.h"
#include "testing/ErrorExpectations.h"
#include "common/memory/SyncVorMessageBlock.h"
#include "testing/TempDir.h"

#include <ace/Message_Block.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_util::bytesOf;

using testing_util::Chain;
using testing_util::chainOf;

mode_t persistFileTestModeOf(const std::string& path) {
    struct stat status;
    // 0 also stands for a file that cannot be examined; no case expects that mode, so a missing
    // file fails the comparison.
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

class ScopedUmask {
public:
    // umask sets the new mask and returns the old one in a single call, which is how the
    // destructor knows what to restore.
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

class PersistFileTest : public ::testing::Test {
protected:
    std::string read(PersistFile& file, uint64_t offset, uint32_t length, const char* kind = "normal") {
        ACE_Message_Block* block = nullptr;
        file.read(offset, length, block, kind);
        Chain owned(block);
        return bytesOf(block);
    }
    // GoogleTest builds a new fixture for each test, so no test sees the files of another.
    testing_util::TempDir folder;
};

TEST_F(PersistFileTest, DataFilesAreOnlyTheOwners) {
    struct Case {
        const char* what;
        mode_t existing;  // 0: the file is new
        mode_t mask;
        mode_t expected;
    };
    const Case cases[] = {
        {"new under umask 022", 0, 022, 0600},
        {"new under umask 0277: set after opening", 0, 0277, 0600},
        {"existing 0664 is narrowed", 0664, 022, 0600},
        {"existing 0640 is narrowed", 0640, 022, 0600},
        // Only root may open a file of mode 0400 for writing.
        {"existing 0400 is not widened", 0400, 022, 0400},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Without root the open itself would be refused, and the case would fail before any mode
        // could be compared.
        if (c.existing == 0400 && ::geteuid() != 0) continue;
        // Each case gets its own file name, so a "new" file is really new.
        const std::string path = folder.file("data" + std::to_string(n++));
        if (c.existing) {
            testing_util::writeFile(path, "kept");
            ASSERT_EQ(0, ::chmod(path.c_str(), c.existing));
        }
        // Set after the file has been prepared, so the mask bears only on the open under test.
        // Mask 0277 would cut a creation mode of 0600 down to 0400; the expected 0600 shows that
        // the mode is set on the open file.
        ScopedUmask mask(c.mask);
        PersistFile file;
        file.open(path.c_str(), false);
        EXPECT_EQ(c.expected, persistFileTestModeOf(path)) << c.what;
        if (c.existing) {
            EXPECT_EQ("kept", testing_util::readFile(path)) << c.what << ": never truncated";
        }
        file.close();
    }
}

// The open flags of this process's descriptor of the file (from /proc), -1 when none is open.
long openFlagsOf(const std::string& path) {
    // Looks only at descriptors below 1024, which is enough for a test process with few open
    // files.
    for (int fd = 0; fd < 1024; ++fd) {
        char link[4096];
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        ssize_t n = ::readlink(self.c_str(), link, sizeof(link) - 1);
        // readlink does not end the text with a zero byte, so the string is built from the
        // returned length. The path must match the kernel's spelling exactly.
        if (n <= 0 || std::string(link, static_cast<size_t>(n)) != path) continue;
        std::istringstream info(testing_util::readFile("/proc/self/fdinfo/" + std::to_string(fd)));
        for (std::string key; info >> key;) {
            if (key != "flags:") continue;
            long flags = 0;
            // fdinfo prints the flags in octal; read as decimal they would give wrong bits.
            info >> std::oct >> flags;
            return flags;
        }
    }
    return -1;
}

TEST_F(PersistFileTest, WriteThroughWritesReachTheDiskBeforeReturning) {
    for (bool writeThrough : {true, false}) {
        const std::string path = folder.file(writeThrough ? "through" : "cached");
        PersistFile file;
        file.open(path.c_str(), writeThrough);
        const long flags = openFlagsOf(path);
        ASSERT_NE(-1, flags) << path;
        // Compares the whole O_DSYNC value, so the same line proves the flag present in one round
        // and absent in the other.
        EXPECT_EQ(writeThrough, (flags & O_DSYNC) == O_DSYNC) << path;
        EXPECT_EQ(O_CLOEXEC, flags & O_CLOEXEC) << path;
        EXPECT_EQ(O_RDWR, flags & O_ACCMODE) << path;
    }
}

TEST_F(PersistFileTest, WritesAndReadsRangesOfChains) {
    PersistFile file;
    file.open(folder.file("data").c_str(), true);
    // The blocks hold 3, 0, 4 and 3 bytes, 10 in all; the empty one checks that it does not stop
    // the write.
    Chain chain = chainOf({"abc", "", "defg", "hij"});
    file.write(0, 10, chain.get());
    // The first length bytes only, across the blocks.
    file.write(20, 5, chain.get());
    // The write at 20 skips offsets 10 to 19, which the file system reads back as zero bytes. Its
    // 5 bytes are "abc" and the first two of "defg".
    EXPECT_EQ(std::string("abcdefghij") + std::string(10, '\0') + "abcde", testing_util::readFile(folder.file("data")));
    // At the current position: where the last transfer ended.
    file.write(PersistFile::CURRENT_POSITION, 3, chain.get());
    EXPECT_EQ("abcdeabc", read(file, 20, 8));
    // The read before ended at 28, the end of the file; a length of 0 there is no error and gives
    // an empty block.
    EXPECT_EQ("", read(file, PersistFile::CURRENT_POSITION, 0));
    EXPECT_EQ("defg", read(file, 3, 4));
    // The read before covered offsets 3 to 6, so this one starts at 7.
    EXPECT_EQ("hij", read(file, PersistFile::CURRENT_POSITION, 3));

    ACE_Message_Block* block = nullptr;
    file.read(0, 3, block, "sync");
    Chain owned(block);
    EXPECT_NE(nullptr, dynamic_cast<SyncVorMessageBlock*>(block));
    EXPECT_EQ("abc", bytesOf(block));
}

TEST_F(PersistFileTest, PositionsAbsoluteBackwardsAndRelativeForwardsBeyondTwoGigabytes) {
    PersistFile file;
    file.open(folder.file("sparse").c_str(), false);
    // 5368709123, which is above 32 bits: cut to 32 bits it would be 1073741827, and the position
    // check would fail.
    const uint64_t far = (uint64_t(5) << 30) + 3;
    EXPECT_FALSE(file.seekTo(0));
    // Moving past the end is allowed and does not grow the file; the write below does.
    EXPECT_TRUE(file.seekTo(far));
    EXPECT_EQ(far, file.position());
    Chain chain = chainOf({"far"});
    file.write(far, 3, chain.get());
    EXPECT_EQ(far + 3, file.position());
    // The file stands at far + 3 here, so this takes the absolute branch, while the move to far
    // took the relative one.
    EXPECT_TRUE(file.seekTo(7));
    EXPECT_EQ(7u, file.position());
    EXPECT_EQ("far", read(file, far, 3));
    struct stat status;
    ASSERT_EQ(0, ::stat(folder.file("sparse").c_str(), &status));
    // The size counts the hole, although hardly any disk space is used for it.
    EXPECT_EQ(static_cast<off_t>(far + 3), status.st_size);
}

TEST_F(PersistFileTest, WritesLongChainsInBatches) {
    std::vector<std::string> pieces;
    std::string expected;
    for (int i = 0; i < 2500; ++i) {
        // Pieces of 1 to 7 bytes, never empty, so all 2500 count towards the batches. With Linux's
        // IOV_MAX of 1024 they need three writev calls for 9997 bytes.
        pieces.push_back(std::string(1 + i % 7, static_cast<char>('a' + i % 26)));
        expected += pieces.back();
    }
    Chain chain = chainOf(pieces);
    PersistFile file;
    file.open(folder.file("long").c_str(), false);
    file.write(0, static_cast<uint32_t>(expected.size()), chain.get());
    EXPECT_EQ(expected, testing_util::readFile(folder.file("long")));
}

TEST_F(PersistFileTest, FailuresCarryTheirCodes) {
    testing_util::writeFile(folder.file("ten"), "0123456789");
    PersistFile file;
    file.open(folder.file("ten").c_str(), false);
    const std::string name = folder.file("ten");
    Chain chain = chainOf({"abc"});
    struct Case {
        const char* what;
        std::function<void()> action;
        int32_t code;
        std::vector<std::string> arguments;
    };
    // The rows share one open file and run in order. The first two leave it at position 10 and the
    // refused writes do not move it, so the seek to 18446744073709551614 reports a distance 10
    // smaller, 18446744073709551604.
    const Case cases[] = {
        {"read past the end", [&] { read(file, 8, 4); }, code(0x890088c5), {"10", "10", name}},
        {"read at the end", [&] { read(file, 10, 1); }, code(0x890088c5), {"10", "10", name}},
        {"chain shorter than the length", [&] { file.write(0, 4, chain.get()); }, code(0x890088c8), {"4", "3"}},
        {"no chain", [&] { file.write(0, 1, nullptr); }, code(0x890088c8), {"1", "0"}},
        {"an offset no file has", [&] { file.seekTo(~uint64_t(0) - 1); }, code(0x890088c2),
         {"18446744073709551604", name, "Invalid argument"}},
        {"deleting a missing file",
         [&] {
             PersistFile gone;
             gone.open(folder.file("gone").c_str(), false);
             // The first call deletes the file while it is still open, which the platform allows;
             // the second finds no such name and raises the error.
             gone.remove();
             gone.remove();
         },
         code(0x890088c7), {folder.file("gone"), "No such file or directory"}},
        {"opening in a missing folder",
         [&] {
             PersistFile missing;
             missing.open(folder.file("none/file").c_str(), false);
         },
         code(0x890088dc), {folder.file("none/file"), "No such file or directory"}},
    };
    for (const Case& c : cases) {
        RaisedError raised = raisedBy(c.action);
        EXPECT_EQ(c.code, raised.code) << c.what;
        EXPECT_EQ(c.arguments, raised.arguments) << c.what;
    }
    // Nothing was written by the refused writes.
    EXPECT_EQ("0123456789", testing_util::readFile(name));
}

TEST_F(PersistFileTest, AShortWriteIsAFailure) {
    // The file size limit stops the write part of the way.
    struct rlimit previous;
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &previous));
    // The default action of SIGXFSZ ends the process. When it is ignored, the write past the limit
    // fails with an error instead.
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    PersistFile file;
    file.open(folder.file("limited").c_str(), false);
    Chain chain = chainOf({std::string(3000, 'x'), std::string(3000, 'y')});
    struct rlimit limit = previous;
    // 4096 falls inside the second block: 3000 bytes of x and 1096 of y go out, the rest is tried
    // again and fails. That is why the error names position 4096.
    limit.rlim_cur = 4096;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limit));
    RaisedError raised = raisedBy([&] { file.write(0, 6000, chain.get()); });
    ::setrlimit(RLIMIT_FSIZE, &previous);
    // Limit and handler are restored before the checks, so later output and tests do not run under
    // them.
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(code(0x890088c3), raised.code);
    EXPECT_EQ((std::vector<std::string>{"6000", "4096", folder.file("limited")}), raised.arguments);
}

TEST_F(PersistFileTest, ClosesAndReopens) {
    PersistFile file;
    file.open(folder.file("data").c_str(), false);
    Chain chain = chainOf({"abc"});
    file.write(0, 3, chain.get());
    file.close();
    EXPECT_FALSE(file.isOpen());
    file.close();  // nothing left to close
    // With an offset given, the seek is the first call on the closed descriptor, so the error is
    // the seek code and not a read code.
    EXPECT_EQ(code(0x890088c2), raisedBy([&] { read(file, 0, 3); }).code);
    // The same object can be opened again; it starts at 0 with the old content kept.
    file.open(folder.file("data").c_str(), false);
    EXPECT_EQ(0u, file.position());
    EXPECT_EQ("abc", read(file, PersistFile::CURRENT_POSITION, 3));
    file.seekToEnd();
    EXPECT_EQ(3u, file.position());
}

}  // namespace
