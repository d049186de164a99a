// The replay log file: reads and writes at offsets, the failures as codes,
// positioning at opening, the file's mode and offsets past 4 GiB.
#include "common/persist/SerlPme.h"

#include "testing/LogCollector.h"
#include "common/memory/SyncVorMessageBlock.h"
#include "testing/TempDir.h"
#include "base/VorException.h"

#include <ace/Message_Block.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int32_t SHORT_WRITE = static_cast<int32_t>(0x890088c3u);
const int32_t READ_PAST_END = static_cast<int32_t>(0x890088c5u);
const int32_t CHAIN_TOO_SHORT = static_cast<int32_t>(0x890088c8u);
const int32_t OUTPUT_NOT_EMPTY = static_cast<int32_t>(0x890088ceu);

int32_t lastErrorCode() {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    return error ? error->getCode() : 0;
}

mode_t serlPmeTestModeOf(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

int32_t writeText(SerlPme& file, int64_t offset, const std::string& text, uint32_t length) {
    ACE_Message_Block block(text.size() + 1);
    block.copy(text.data(), text.size());
    return file.write(offset, length, &block);
}

std::string readText(SerlPme& file, int64_t offset, uint32_t length, int32_t& result) {
    ACE_Message_Block* block = nullptr;
    result = file.read(offset, length, block, "normal");
    std::string text = block ? std::string(block->rd_ptr(), block->length()) : std::string();
    if (block) block->release();
    return text;
}

class SerlPmeTest : public ::testing::Test {
protected:
    testing_util::TempDir dir;
};

// Each failure answers its code, keeps it as the thread's last error and
// leaves the file as it was.
TEST_F(SerlPmeTest, FailuresAsCodes) {
    struct Case {
        const char* what;
        std::string content;
        std::function<int32_t(SerlPme&)> operation;
        int32_t code;
    };
    ACE_Message_Block* untouched = nullptr;
    const Case cases[] = {
        {"24 octets of an empty log", "",
         [](SerlPme& file) {
             int32_t result = 0;
             readText(file, SerlPme::CURRENT_POSITION, 24, result);
             return result;
         },
         READ_PAST_END},
        {"a log cut inside a record", "0123456789",
         [](SerlPme& file) {
             int32_t result = 0;
             readText(file, 4, 7, result);
             return result;
         },
         READ_PAST_END},
        {"a length far beyond the file is refused before its block is made", "0123456789",
         [&](SerlPme& file) { return file.read(0, 0xF0000000u, untouched, "normal"); }, READ_PAST_END},
        {"a write larger than its chain", "0123456789",
         [](SerlPme& file) { return writeText(file, 0, "ab", 3); }, CHAIN_TOO_SHORT},
        {"a read into a block that is not empty", "0123456789",
         [&](SerlPme& file) {
             ACE_Message_Block held(4);
             held.copy("keep", 4);
             ACE_Message_Block* block = &held;
             const int32_t result = file.read(0, 4, block, "normal");
             EXPECT_EQ(&held, block);
             EXPECT_EQ("keep", std::string(held.rd_ptr(), held.length()));
             return result;
         },
         OUTPUT_NOT_EMPTY},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("log" + std::to_string(n++));
        testing_util::writeFile(path, c.content);
        SerlPme file(path.c_str(), 1, 0);
        untouched = nullptr;
        EXPECT_EQ(c.code, c.operation(file));
        EXPECT_EQ(c.code, lastErrorCode());
        EXPECT_EQ(nullptr, untouched);
        EXPECT_EQ(0, file.cleanup());
        EXPECT_EQ(c.content, testing_util::readFile(path));
    }
}

// Position 1 continues the file at its end, 0 overwrites it from the start;
// reads at an offset and at the current position follow.
TEST_F(SerlPmeTest, OpeningPositions) {
    const std::string path = dir.file("log.serl");
    testing_util::writeFile(path, "first");
    {
        SerlPme file(path.c_str(), 1, 1);
        ASSERT_EQ(0, writeText(file, SerlPme::CURRENT_POSITION, "second", 6));
        int32_t result = 0;
        EXPECT_EQ("firstsecond", readText(file, 0, 11, result));
        EXPECT_EQ(0, result);
        EXPECT_EQ(0, file.cleanup());
    }
    SerlPme file(path.c_str(), 0, 0);
    ASSERT_EQ(0, writeText(file, SerlPme::CURRENT_POSITION, "FIR", 3));
    int32_t result = 0;
    EXPECT_EQ("st", readText(file, SerlPme::CURRENT_POSITION, 2, result));
    EXPECT_EQ(0, result);
    ACE_Message_Block* block = nullptr;
    ASSERT_EQ(0, file.read(5, 3, block, "sync"));
    EXPECT_NE(nullptr, dynamic_cast<SyncVorMessageBlock*>(block));
    EXPECT_EQ("sec", std::string(block->rd_ptr(), block->length()));
    block->release();
    EXPECT_EQ(0, file.cleanup(true));
    EXPECT_FALSE(testing_util::fileExists(path));
}

// The default object opens "DefaultFilename.dat" in the working folder.
TEST_F(SerlPmeTest, DefaultNameInTheWorkingFolder) {
    char previous[4096];
    ASSERT_NE(nullptr, ::getcwd(previous, sizeof previous));
    ASSERT_EQ(0, ::chdir(dir.path().c_str()));
    {
        SerlPme file;
        EXPECT_TRUE(file.isOpen());
        EXPECT_EQ(0, writeText(file, SerlPme::CURRENT_POSITION, "x", 1));
        EXPECT_EQ(0, file.cleanup());
    }
    ASSERT_EQ(0, ::chdir(previous));
    EXPECT_EQ("x", testing_util::readFile(dir.file("DefaultFilename.dat")));
}

// A log holds task data: a new one is the owner's only, and an existing
// one is never opened up (a wider one is narrowed to the owner's).
TEST_F(SerlPmeTest, ModeIsNeverWidened) {
    const std::string created = dir.file("new.serl");
    const mode_t mask = ::umask(0);
    {
        SerlPme file(created.c_str(), 1, 1);
        EXPECT_EQ(0, file.cleanup());
    }
    const std::string existing = dir.file("existing.serl");
    testing_util::writeFile(existing, "kept");
    ASSERT_EQ(0, ::chmod(existing.c_str(), 0640));
    {
        SerlPme file(existing.c_str(), 1, 1);
        EXPECT_EQ(0, file.cleanup());
    }
    ::umask(mask);
    EXPECT_EQ(0600u, serlPmeTestModeOf(created));
    EXPECT_EQ(0u, serlPmeTestModeOf(existing) & ~mode_t(0640)) << "never widened";
    EXPECT_EQ("kept", testing_util::readFile(existing));
}

// Offsets are 64-bit: a record written past 4 GiB (a sparse file) reads
// back at its own offset, not at the offset's low 32 bits.
TEST_F(SerlPmeTest, OffsetsPastFourGiB) {
    const std::string path = dir.file("big.serl");
    SerlPme file(path.c_str(), 0, 0);
    const int64_t far = (int64_t(1) << 32) + 16;
    ASSERT_EQ(0, writeText(file, 16, "low", 3));
    ASSERT_EQ(0, writeText(file, far, "high", 4));
    int32_t result = 0;
    EXPECT_EQ("high", readText(file, far, 4, result));
    EXPECT_EQ(0, result);
    EXPECT_EQ("low", readText(file, 16, 3, result));
    EXPECT_EQ(0, file.cleanup(true));
}

TEST_F(SerlPmeTest, AFileThatCannotBeOpenedIsLoggedAndFailsEveryCall) {
    testing_util::LogCollector log("ork.paging.SerlPme");
    SerlPme file(dir.file("missing/log.serl").c_str(), 1, 1);
    EXPECT_FALSE(file.isOpen());
    EXPECT_TRUE(log.contains("WARN", "Code[S35036]"));
    EXPECT_EQ(SHORT_WRITE, writeText(file, SerlPme::CURRENT_POSITION, "x", 1));
    EXPECT_EQ(SHORT_WRITE, lastErrorCode());
    int32_t result = 0;
    readText(file, 0, 1, result);
    EXPECT_EQ(READ_PAST_END, result);
}

}  // namespace
