/*
 * Tests reading a text file into a list of lines and writing such a list back in one step. The
 * reading half works through content chosen around the line ends and the size of one read, and
 * separates a missing file, which counts as empty, from one that cannot be read. The writing half
 * checks the bytes, the file mode and that a failed write leaves the old content and no extra
 * file. Both halves meet in the read-back of a written list, where empty entries at the end are
 * lost.
 */
#include "servers/repositoryService/bax/storage/baxmanagerutils.h"

#include "testing/LogCollector.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

using testing_util::readFile;
using testing_util::writeFile;

std::vector<std::string> lineFilesTestTexts(const std::vector<ACE_CString>& lines) {
    std::vector<std::string> result;
    for (const ACE_CString& line : lines) result.emplace_back(line.c_str(), line.length());
    return result;
}

// The reverse of the function above. Inside it, the parameter hides the function of the same name.
std::vector<ACE_CString> lines(const std::vector<std::string>& lineFilesTestTexts) {
    std::vector<ACE_CString> result;
    for (const std::string& text : lineFilesTestTexts) result.emplace_back(text.c_str(), text.size());
    return result;
}

// Names that begin with a dot are counted as well, so a hidden temporary file would be noticed.
size_t filesIn(const std::string& folder) {
    size_t count = 0;
    for (auto it = std::filesystem::directory_iterator(folder); it != std::filesystem::directory_iterator(); ++it)
        ++count;
    return count;
}

class LineFilesTest : public ::testing::Test {
protected:
    testing_util::TempDir dir;
};

TEST_F(LineFilesTest, ReadSplitsAtLineFeeds) {
    // The pieces of a read are 63,999 bytes long.
    const std::string wholePiece(63997, 'p');  // with CR LF it ends exactly at the piece's end
    // 63,998 characters and the CR fill the piece, so the reader has to remember the CR until it
    // sees the LF of the next piece. Otherwise the CR would stay in the line or an extra empty
    // line would appear.
    const std::string crAtTheEnd(63998, 'q');  // its CR ends the piece, its LF starts the next
    // Longer than one piece, so the line has to be put together from two reads.
    const std::string longLine(100000, 'l');
    // The rules behind the cases: a CR is dropped only directly before an LF, an empty line
    // between others is kept, and empty lines at the end vanish. Thus "a\n\nb\n" gives three
    // lines, but "a\n\n\n" only one.
    struct Case {
        const char* what;
        std::string content;
        std::vector<std::string> expected;
    } cases[] = {
        {"CR LF", "a\r\nb", {"a", "b"}},
        {"LF only", "a\n\nb\n", {"a", "", "b"}},
        {"CR LF with an empty line", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"empty file", "", {}},
        {"only line ends", "\r\n\n", {}},
        {"empty lines at the end", "a\n\n\n", {"a"}},
        {"CR not before LF stays", "a\rb\r\n", {"a\rb"}},
        {"long line", longLine + "\r\nnext", {longLine, "next"}},
        {"line ending with the piece", wholePiece + "\r\nnext\r\n", {wholePiece, "next"}},
        {"CR ending the piece", crAtTheEnd + "\r\nnext\r\n", {crAtTheEnd, "next"}},
    };
    for (const Case& c : cases) {
        writeFile(dir.file("lines"), c.content);
        EXPECT_EQ(c.expected, lineFilesTestTexts(baxmanagerutils::readLinesFromFile(dir.file("lines").c_str()))) << c.what;
    }
}

TEST_F(LineFilesTest, AMissingFileHasNoLinesAndIsNoFailure) {
    // Collects from debug level up, so even the lowest-ranking message about a missing file would
    // fail the test.
    testing_util::LogCollector log("CLI.dpl.baxmanagerutils", log4cxx::Level::getDebug());
    EXPECT_TRUE(baxmanagerutils::readLinesFromFile(dir.file("missing").c_str()).empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(LineFilesTest, AFileThatCannotBeReadWholeIsAFailureNotItsFirstLines) {
    // Starts as true to prove that a successful read sets the flag to false and does not merely
    // leave it alone.
    bool failed = true;
    writeFile(dir.file("lines"), "a\nb\n");
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), lineFilesTestTexts(baxmanagerutils::readLinesFromFile(dir.file("lines").c_str(), &failed)));
    EXPECT_FALSE(failed);
    EXPECT_TRUE(baxmanagerutils::readLinesFromFile(dir.file("missing").c_str(), &failed).empty());
    EXPECT_FALSE(failed) << "a missing file is an empty one";
    // A folder opens but every read fails, as a disk error would.
    std::filesystem::create_directory(dir.file("folder"));
    // The list is empty here just as for a missing file; only the flag tells the two apart.
    EXPECT_TRUE(baxmanagerutils::readLinesFromFile(dir.file("folder").c_str(), &failed).empty());
    EXPECT_TRUE(failed);
}

TEST_F(LineFilesTest, WriteReplacesTheFileReadOnly) {
    const std::string path = dir.file(".index");
    writeFile(path, "previous\r\n");
    ::chmod(path.c_str(), 0400);

    // A file of mode 0400 cannot be opened for writing by an ordinary user, so the replacement
    // must not depend on that.
    ASSERT_EQ(0, baxmanagerutils::writeLinesToFile(path.c_str(), lines({"a", "", "b|c", "", ""})));
    EXPECT_EQ("a\r\n\r\nb|c\r\n\r\n\r\n", readFile(path));
    struct stat info;
    ASSERT_EQ(0, ::stat(path.c_str(), &info));
    // The mask removes the file type bits and leaves the permissions, which must be read-only for
    // the owner again after the write.
    EXPECT_EQ(0400u, info.st_mode & 07777);
    // Trailing empty entries are not read back.
    EXPECT_EQ((std::vector<std::string>{"a", "", "b|c"}), lineFilesTestTexts(baxmanagerutils::readLinesFromFile(path.c_str())));
    EXPECT_EQ(1u, filesIn(dir.path())) << "no temporary file is left";

    // An empty list gives an empty file, not a missing one.
    ASSERT_EQ(0, baxmanagerutils::writeLinesToFile(path.c_str(), {}));
    EXPECT_EQ("", readFile(path));
}

TEST_F(LineFilesTest, AFailedWriteLeavesThePreviousFile) {
    const std::string path = dir.file(".index");
    const std::string previous = "calc|1|calc.zip|1000000000|user1|0|20480|0\r\nrisk|2|risk.zip|1000000000||0|1|0\r\n";
    writeFile(path, previous);

    // The file size limit stops the write part of the way, as a full disk would.
    std::vector<ACE_CString> many(200, ACE_CString(std::string(99, 'x').c_str()));
    struct rlimit saved;
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    // By default this signal ends the process when the limit is passed; ignored, it lets the write
    // fail with an error instead.
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again afterwards.
    limit.rlim_cur = 4096;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limit));
    testing_util::LogCollector log("CLI.dpl.baxmanagerutils");
    // The result is kept and checked later, because the limit and the signal handler have to be
    // restored first, whatever the outcome.
    int result = baxmanagerutils::writeLinesToFile(path.c_str(), many);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);

    EXPECT_EQ(-1, result);
    EXPECT_EQ(previous, readFile(path));
    EXPECT_EQ(1u, filesIn(dir.path())) << "the temporary file is removed";
    EXPECT_TRUE(log.contains("DEBUG", "baxmanagerutils::writeLinesToFile: Failed to write to index file: " + path));

    // Here the open fails, not the write, and the two failures have separate messages.
    EXPECT_EQ(-1, baxmanagerutils::writeLinesToFile(dir.file("missing/.index").c_str(), many));
    EXPECT_TRUE(log.contains("DEBUG", "baxmanagerutils::writeLinesToFile: Failed to open index file for write: " +
                                          dir.file("missing/.index")));
}

}  // namespace
