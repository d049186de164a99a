// The log of a service process's own output: what the process writes to the
// pipe lands in the file (0600), the last lines are kept for a start
// failure's text, the file rolls past its bound, and a name is never a path.
#include "servers/tep/daemon/service/ServiceOutput.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {

using tep::ServiceOutput;
using testing_util::readFile;
using testing_util::TempDir;
using testing_util::writeFile;

// Writes the text as the process would, then lets the reader see the end.
void writeAndEnd(ServiceOutput& output, const std::string& text) {
    ASSERT_GE(output.writeEnd(), 0);
    ASSERT_EQ(static_cast<ssize_t>(text.size()), ::write(output.writeEnd(), text.data(), text.size()));
    output.started();
    ASSERT_TRUE(output.waitForEnd(10000));
}

mode_t modeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST(ServiceOutputTest, TheOutputIsLoggedForItsOwnerAndItsLastLinesKept) {
    const struct {
        const char* name;
        std::string written;
        size_t lastLineCount;
        std::string lastLines;
    } cases[] = {
        {"lines", "one\ntwo\r\n\nthree\n", 5, "one | two | three"},
        {"the last ones only", "one\ntwo\nthree\nfour\n", 2, "three | four"},
        {"a last line without its end", "one\ncrashing at start", 5, "one | crashing at start"},
        {"nothing", "", 5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ServiceOutput output(dir.file("service.log"), ServiceOutput::DEFAULT_MAX_BYTES, c.lastLineCount);
        ASSERT_GE(output.open(), 0);
        writeAndEnd(output, c.written);
        EXPECT_EQ(c.lastLines, output.lastLines());
        EXPECT_EQ(c.written, readFile(dir.file("service.log")));
        EXPECT_EQ(0600u, modeOf(dir.file("service.log")));
    }
}

TEST(ServiceOutputTest, TheLogRollsPastItsBoundKeepingOneOlderFile) {
    TempDir dir;
    const std::string path = dir.file("service.log");
    writeFile(path, "earlier\n");  // 8 bytes from an earlier start
    ::chmod(path.c_str(), 0644);
    ServiceOutput output(path, 10);
    ASSERT_GE(output.open(), 0);
    writeAndEnd(output, "the next\n");
    EXPECT_EQ("the next\n", readFile(path));
    EXPECT_EQ("earlier\n", readFile(path + ".1"));
    EXPECT_EQ(0600u, modeOf(path));
}

TEST(ServiceOutputTest, ALinkInTheLogsPlaceIsNotFollowed) {
    TempDir dir;
    writeFile(dir.file("elsewhere"), "kept\n");
    ASSERT_EQ(0, ::symlink(dir.file("elsewhere").c_str(), dir.file("service.log").c_str()));
    ServiceOutput output(dir.file("service.log"));
    EXPECT_EQ(-1, output.open());
    EXPECT_EQ("kept\n", readFile(dir.file("elsewhere")));
}

TEST(ServiceOutputTest, TheLogsNameHoldsNoPath) {
    EXPECT_EQ("/logs/service.word.host1.app.3.log", ServiceOutput::logPath("/logs", "word", "host1", "app", "3"));
    EXPECT_EQ("/logs/service.___etc.h_st.a_b.log", ServiceOutput::logPath("/logs", "../etc", "h/st", "a b", ""));
}

TEST(ServiceOutputTest, AnOutputStillHeldOpenIsLeftAtTheEnd) {
    TempDir dir;
    auto output = std::make_unique<ServiceOutput>(dir.file("service.log"));
    ASSERT_GE(output->open(), 0);
    // A grandchild that keeps the pipe: the reader never sees its end.
    const int kept = ::dup(output->writeEnd());
    output->started();
    EXPECT_FALSE(output->waitForEnd(50));
    output.reset();  // returns: the reader is stopped
    ::close(kept);
}

}  // namespace
