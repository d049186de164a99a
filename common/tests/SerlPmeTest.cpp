// The replay log file: appending, reading back, failures as codes.
#include "SerlPme.h"

#include "LogCollector.h"
#include "TempDir.h"
#include "VorException.h"

#include <ace/Message_Block.h>
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

namespace {

// The ids sit in the low 24 bits: 0x88c3 is 35011, 0x88c5 is 35013 and 0x88c8 is 35016.
const int32_t SHORT_WRITE = static_cast<int32_t>(0x890088c3u);
const int32_t READ_PAST_END = static_cast<int32_t>(0x890088c5u);
const int32_t CHAIN_TOO_SHORT = static_cast<int32_t>(0x890088c8u);

// Takes the error out of the slot and frees it, so a second call in a row returns 0, the value for
// no error.
int32_t lastErrorCode() {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    return error ? error->getCode() : 0;
}

// The length is passed separately from the text so that a test can ask for more bytes than the
// block holds. The block lives on the stack and is valid only during the call.
int32_t writeText(SerlPme& file, int64_t offset, const std::string& text, uint32_t length) {
    ACE_Message_Block block(text.size() + 1);
    block.copy(text.data(), text.size());
    return file.write(offset, length, &block);
}

// The block comes back from read() and is released here. Empty text may mean failure, so callers
// look at result.
std::string readText(SerlPme& file, int64_t offset, uint32_t length, int32_t& result) {
    ACE_Message_Block* block = nullptr;
    result = file.read(offset, length, block, "");
    std::string text = block ? std::string(block->rd_ptr(), block->length()) : std::string();
    if (block) block->release();
    return text;
}

TEST(SerlPmeTest, AppendsReadsBackAndRemoves) {
    testing_util::TempDir dir;
    const std::string path = dir.file("log.serl");
    {
        SerlPme file(path.c_str(), 1, 1);
        ASSERT_TRUE(file.isOpen());
        ASSERT_EQ(0, writeText(file, SerlPme::CURRENT_POSITION, "first", 5));
        // With false the file stays on disk for the second object to reopen; with true, at the
        // end, it is removed.
        ASSERT_EQ(0, file.cleanup(false));
    }
    struct stat status;
    ASSERT_EQ(0, ::stat(path.c_str(), &status));
    // The mask drops the file type bits, leaving the permissions: read and write for the owner
    // alone.
    EXPECT_EQ(0600u, status.st_mode & 07777);

    SerlPme file(path.c_str(), 1, 1);
    // Reopening must not truncate: this lands behind the 5 bytes already there, so offset 5 below
    // reads "sec".
    ASSERT_EQ(0, writeText(file, SerlPme::CURRENT_POSITION, "second", 6));
    int32_t result = 0;
    EXPECT_EQ("firstsecond", readText(file, 0, 11, result));
    EXPECT_EQ(0, result);
    EXPECT_EQ("sec", readText(file, 5, 3, result));
    // Bytes 8 to 17 are wanted but the file has 11, so the whole read fails with a code.
    readText(file, 8, 10, result);
    EXPECT_EQ(READ_PAST_END, result);
    EXPECT_EQ(READ_PAST_END, lastErrorCode());
    EXPECT_EQ(CHAIN_TOO_SHORT, writeText(file, 0, "ab", 3));
    EXPECT_EQ(CHAIN_TOO_SHORT, lastErrorCode());

    EXPECT_EQ(0, file.cleanup(true));
    EXPECT_FALSE(testing_util::fileExists(path));
}

TEST(SerlPmeTest, AFileThatCannotBeOpenedIsLoggedAndFailsEveryWrite) {
    testing_util::TempDir dir;
    // Created before the file object, because the warning is logged during construction.
    testing_util::LogCollector log("ork.paging.SerlPme");
    SerlPme file(dir.file("missing/log.serl").c_str(), 1, 1);
    EXPECT_FALSE(file.isOpen());
    EXPECT_TRUE(log.contains("WARN", "Code[S35036]"));
    EXPECT_EQ(SHORT_WRITE, writeText(file, SerlPme::CURRENT_POSITION, "x", 1));
    EXPECT_EQ(SHORT_WRITE, lastErrorCode());
}

}  // namespace
