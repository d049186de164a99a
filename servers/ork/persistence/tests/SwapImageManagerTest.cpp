/*
 * Checks a block store for paged messages by writing, reading and removing through it, and by
 * comparing the raw bytes of its element file. Most tests use the small store of ten 64-byte
 * blocks, so that handles and file offsets can be worked out by hand. The fixture's helpers turn
 * strings into message chains and back; failures are checked by the returned code and then by
 * lastError(). OpenStore makes inherited steps public for the tests of message division and of the
 * empty footer. The expected block numbers depend on each store starting in an empty folder, where
 * block 0 is taken first.
 */
#include "servers/ork/persistence/SwapImageManager.h"

#include "servers/ork/persistence/tests/ChainHelpers.h"
#include "testing/ErrorExpectations.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/ork/persistence/tests/StoreSettings.h"
#include "common/memory/SyncVorMessageBlock.h"
#include "testing/TempDir.h"

#include <ace/ACE.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using store_test::Chain;
using store_test::chainOf;
using store_test::patterned;
using testing_util::bytesOf;
using testing_util::hexOf;

// A failed write sets its handle to this value. Tests of failing writes start the handle at 5
// instead, so that a write which left it untouched would be noticed.
const uint64_t NONE = ISwapImageManager::NO_ENTRY;

// Sets the umask for one scope and puts the old one back even when an ASSERT returns early. The
// mask belongs to the whole process, so leaving it changed would affect later tests.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

// Flips one bit of a file at the offset.
void flipBit(const std::string& path, uint64_t offset) {
    // Opening for both input and output keeps the file's contents; output alone would truncate it.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(static_cast<std::streamoff>(offset));
    char byte = 0;
    file.get(byte);
    // Reading moved the position on by one byte, and a file stream needs a seek between a read and
    // a write.
    file.seekp(static_cast<std::streamoff>(offset));
    file.put(static_cast<char>(byte ^ 0x04));
}

// The store's parts that the journal store builds on, opened for the tests.
class OpenStore : public SwapImageManager {
public:
    using SwapImageManager::SwapImageManager;
    using SwapImageManager::WriteBlockList;
    using SwapImageManager::allocateBlocks;
    using SwapImageManager::divideBlocks;
    using SwapImageManager::emptyFooter_;
};

// GoogleTest builds a new fixture for each test, so each has its own folder. Stores are locals of
// the test body and are released before the folder member is destroyed.
class SwapImageManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }

    // A store of the given settings in the test's folder.
    Ref<SwapImageManager> store(const std::string& attributes = "", const char* name = "PagingTasksInput") {
        return new SwapImageManager(store_test::configured(name, folder.path(), attributes));
    }
    // A small store: blocks of 64 payload bytes (96 on disk), ten of them.
    Ref<SwapImageManager> smallStore(const std::string& more = "") {
        return store(std::string(store_test::SMALL_STORE) + " " + more);
    }
    // The name starts with the application and GUID that configured() sets. The default suffix
    // ends with the sub-file number, which the tracing test leaves off.
    std::string elementFile(const char* suffix = ".task.input.paging.0.0") const {
        return folder.path() + "/App1.G7" + suffix;
    }

    // The chain stays owned here and is released on return, so the store must have finished with
    // its bytes by the time write returns.
    static int32_t write(ISwapImageManager& swim, const std::string& bytes, uint64_t& handle) {
        Chain chain = chainOf({bytes});
        return swim.write(chain.get(), static_cast<uint32_t>(bytes.size()), PagingAttributes(), handle);
    }
    static uint64_t written(ISwapImageManager& swim, const std::string& bytes) {
        uint64_t handle = NONE;
        EXPECT_EQ(0, write(swim, bytes, handle));
        lastError();
        return handle;
    }
    // The message's bytes, or the code of the failure in result.
    static std::string readBack(ISwapImageManager& swim, uint64_t handle, int32_t* result = nullptr,
                                const char* kind = "normal") {
        // Has to start as null, because read refuses a pointer that already holds a block
        // (0x890088ce).
        ACE_Message_Block* block = nullptr;
        int32_t code = swim.read(handle, &block, kind);
        if (result) *result = code;
        if (code < 0) {
            EXPECT_EQ(nullptr, block);
        }
        // The caller of read owns the chain it gets. The returned string is built before this
        // owner releases the blocks.
        Chain owned(block);
        return bytesOf(block);
    }

    testing_util::TempDir folder;
};

TEST_F(SwapImageManagerTest, WritesBlocksWithTheirFootersOnDisk) {
    // With mask 022, a file created with the usual 0666 would end up as 0644. Finding 0600 below
    // therefore shows that the store itself withholds access from group and others.
    ScopedUmask mask(022);
    Ref<SwapImageManager> swim = store();
    const std::string message = patterned(100, 1);
    uint64_t handle = NONE;
    ASSERT_EQ(0, write(*swim, message, handle));
    EXPECT_EQ(0u, handle);

    const std::string disk = testing_util::readFile(elementFile());
    // One default block is 4096 payload bytes and a 32-byte footer, and the file has grown by just
    // that one block.
    ASSERT_EQ(4128u, disk.size());
    EXPECT_EQ(message, disk.substr(0, 100));
    // The unused payload is filled with the character '0', not with zero bytes.
    EXPECT_EQ(std::string(3996, '0'), disk.substr(100, 3996));
    // The footer is eight little-endian 32-bit words. The third and fourth name the next and
    // previous block, ffffffff meaning none; the fifth and sixth say block 1 of 1; the seventh is
    // the length, 0x64 = 100 bytes; the last is the checksum.
    EXPECT_EQ("01000000" "00000080" "ffffffff" "ffffffff" "01000000" "01000000" "64000000" "2aeb53b3",
              hexOf(disk.substr(4096)));
    struct stat status;
    ASSERT_EQ(0, ::stat(elementFile().c_str(), &status));
    EXPECT_EQ(0600u, status.st_mode & 07777);
    EXPECT_EQ(message, readBack(*swim, handle));

    ASSERT_EQ(0, swim->remove(handle));
    int32_t result = 0;
    readBack(*swim, handle, &result);
    EXPECT_EQ(code(0x890088be), result);
    // The arguments are the block number and then the element number, as in the other errors about
    // a block.
    EXPECT_EQ((std::vector<std::string>{"0", "0"}), lastError().arguments);

    // One byte more than a payload: blocks 0 and 1, the second with one byte and fill.
    const std::string longer = patterned(4097, 2);
    ASSERT_EQ(0, write(*swim, longer, handle));
    // The high half is the cookie of the first block: block 0 with the continued bit 0x200. The
    // low half is the cookie of the second: block 1, 1 << 10 = 0x400, not continued. The removed
    // message's block 0 has been used again.
    EXPECT_EQ(0x0000020000000400u, handle);
    const std::string both = testing_util::readFile(elementFile());
    ASSERT_EQ(2u * 4128, both.size());
    EXPECT_EQ(longer.substr(0, 4096), both.substr(0, 4096));
    // The next-block word holds 0x400, the cookie of block 1. The position is 1 of 2 and the
    // length 0x1000 = 4096.
    EXPECT_EQ("01000000" "00000080" "00040000" "ffffffff" "01000000" "02000000" "00100000",
              hexOf(both.substr(4096, 28)));
    EXPECT_EQ(longer.substr(4096), both.substr(4128, 1));
    EXPECT_EQ(std::string(4095, '0'), both.substr(4129, 4095));
    // The last block has no next block. Its previous-block word is 0x200, block 0 with its
    // continued bit, and its length is the single byte left over.
    EXPECT_EQ("01000000" "00000080" "ffffffff" "00020000" "02000000" "02000000" "01000000",
              hexOf(both.substr(4128 + 4096, 28)));
    // Each footer ends with the CRC-32 of its first 28 bytes.
    for (size_t footer : {size_t(4096), size_t(4128 + 4096)}) {
        const uint32_t crc = ACE::crc32(both.data() + footer, 28);
        std::string stored = both.substr(footer + 28, 4);
        // Each byte goes through unsigned char first; a plain char of 0x80 or more could be
        // sign-extended and spoil the higher bytes.
        EXPECT_EQ(crc, static_cast<uint32_t>(static_cast<unsigned char>(stored[0])) |
                           static_cast<uint32_t>(static_cast<unsigned char>(stored[1])) << 8 |
                           static_cast<uint32_t>(static_cast<unsigned char>(stored[2])) << 16 |
                           static_cast<uint32_t>(static_cast<unsigned char>(stored[3])) << 24);
    }
    EXPECT_EQ(longer, readBack(*swim, handle));
}

// The footer test computes its expected checksums with ACE::crc32 itself, so the function is
// pinned here to the well-known check value of CRC-32 for the digits 1 to 9. Another polynomial or
// bit order would make existing files unreadable.
TEST_F(SwapImageManagerTest, TheChecksumIsZlibsCrc32) {
    EXPECT_EQ(0xCBF43926u, ACE::crc32("123456789", 9));
}

TEST_F(SwapImageManagerTest, AMessageOfOnePayloadTakesOneBlockWithoutFill) {
    Ref<SwapImageManager> swim = smallStore();
    const std::string exact = patterned(64, 3);
    const uint64_t handle = written(*swim, exact);
    EXPECT_EQ(0u, handle);
    const std::string disk = testing_util::readFile(elementFile());
    EXPECT_EQ(exact, disk.substr(0, 64));
    // Offset 88 is the 64-byte payload plus six footer words of four bytes, which is where the
    // length is stored.
    EXPECT_EQ("40000000", hexOf(disk.substr(88, 4))) << "length 64";
    // Several blocks read back as one chain, "sync" blocks when asked.
    const std::string five = patterned(300, 4);
    const uint64_t chained = written(*swim, five);
    // Block 0 is still taken, so the message starts at block 1: 1 << 10 | 0x200 = 0x600, then 2 <<
    // 10 | 0x200 = 0xA00. A handle names the first two blocks only; the rest are found through the
    // footers.
    EXPECT_EQ(0x0000060000000A00u, chained) << "blocks 1 and 2 (of 1 to 5), both continued";
    ACE_Message_Block* block = nullptr;
    ASSERT_EQ(0, swim->read(chained, &block, "sync"));
    Chain owned(block);
    EXPECT_EQ(five, bytesOf(block));
    size_t blocks = 0;
    for (ACE_Message_Block* b = block; b; b = b->cont(), ++blocks)
        EXPECT_NE(nullptr, dynamic_cast<SyncVorMessageBlock*>(b));
    // 300 bytes are four full blocks of 64 and one of 44, and the chain that is read has one
    // message block for each.
    EXPECT_EQ(5u, blocks);
}

TEST_F(SwapImageManagerTest, WritesOnlyTheLengthAskedOfALongerChain) {
    Ref<SwapImageManager> swim = smallStore();
    // The empty piece in the middle must be passed over without ending the message, and length 5
    // ends inside the last piece.
    Chain chain = chainOf({"abc", "", "defgh"});
    uint64_t handle = NONE;
    ASSERT_EQ(0, swim->write(chain.get(), 5, PagingAttributes(), handle));
    EXPECT_EQ("abcde", readBack(*swim, handle));
    EXPECT_EQ("abcdefgh", bytesOf(chain.get())) << "the caller's chain is left as it was";
    // A length above the chain is refused before any block is taken.
    EXPECT_EQ(code(0x890088c8), swim->write(chain.get(), 70, PagingAttributes(), handle));
    lastError();
    EXPECT_EQ(NONE, handle);
    // This message gets block 1, directly after the first one, which shows that the refused write
    // did not use up a block.
    EXPECT_EQ(uint64_t(0x400) << 32, written(*swim, "the next block"));
}

TEST_F(SwapImageManagerTest, StoreFailuresCarryTheirCodes) {
    // One failing call, with the code it must return and the arguments its error must carry.
    struct Case {
        const char* what;
        std::function<int32_t(SwapImageManager&, const std::string& element)> action;
        int32_t code;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"length 0",
         [](SwapImageManager& swim, const std::string&) {
             Chain chain = chainOf({"abc"});
             // A value other than NONE, so the check below proves that the failing write reset the
             // handle.
             uint64_t handle = 5;
             int32_t result = swim.write(chain.get(), 0, PagingAttributes(), handle);
             EXPECT_EQ(NONE, handle);
             return result;
         },
         code(0x890088bd), {}},
        {"a length above the chain",
         [](SwapImageManager& swim, const std::string&) {
             Chain chain = chainOf({"abc"});
             uint64_t handle = 5;
             // The error's arguments are the length asked for, 70, and the length the chain really
             // has, 3.
             int32_t result = swim.write(chain.get(), 70, PagingAttributes(), handle);
             EXPECT_EQ(NONE, handle);
             return result;
         },
         code(0x890088c8), {"70", "3"}},
        {"read with no entry",
         [](SwapImageManager& swim, const std::string&) {
             int32_t result;
             readBack(swim, NONE, &result);
             return result;
         },
         code(0x890088bf), {}},
        {"remove with no entry", [](SwapImageManager& swim, const std::string&) { return swim.remove(NONE); },
         code(0x890088c1), {}},
        {"read into a filled block",
         [](SwapImageManager& swim, const std::string&) {
             const uint64_t handle = written(swim, "x");
             // The block stays owned here, as a refused read must neither replace nor release what
             // the caller passed in.
             Chain filled(new ACE_Message_Block(1));
             ACE_Message_Block* block = filled.get();
             return swim.read(handle, &block, "normal");
         },
         code(0x890088ce), {}},
        {"a second remove",
         [](SwapImageManager& swim, const std::string&) {
             const uint64_t a = written(swim, patterned(100, 1));
             EXPECT_EQ(0, swim.remove(a));
             return swim.remove(a);
         },
         code(0x890088c0), {"0", "0"}},
        {"a flipped footer bit",
         [](SwapImageManager& swim, const std::string& element) {
             const uint64_t a = written(swim, patterned(100, 1));
             // Block 1 starts at 96, its footer 64 bytes later, and the total is the sixth word,
             // at 20. The flip turns 2 into 6, so the checksum no longer matches. Block 0 is
             // intact, which is why the error names block 1.
             flipBit(element, 96 + 64 + 20);  // the total of block 1's footer
             int32_t result;
             readBack(swim, a, &result);
             return result;
         },
         code(0x890088bb), {"1", "0"}},
        {"a block beyond the element",
         [](SwapImageManager& swim, const std::string&) {
             int32_t result;
             // Shifting by 42 is 32 for the high half and 10 for the block number within a cookie.
             // The store has blocks 0 to 9, so 10 is the first number out of range.
             readBack(swim, uint64_t(10) << 42, &result);
             return result;
         },
         code(0x890088b9), {"10", "0"}},
        {"an element beyond the store",
         [](SwapImageManager& swim, const std::string&) { return swim.remove(uint64_t(1) << 32); },
         code(0x890088ba), {"0", "1"}},
    };
    for (const Case& c : cases) {
        testing_util::TempDir caseFolder;
        // A store of its own for each case keeps the expected block numbers independent of the
        // order of the table.
        Ref<SwapImageManager> swim = new SwapImageManager(
            store_test::configured("PagingTasksInput", caseFolder.path(), store_test::SMALL_STORE));
        const std::string element = caseFolder.path() + "/App1.G7.task.input.paging.0.0";
        EXPECT_EQ(c.code, c.action(*swim, element)) << c.what;
        RaisedError error = lastError();
        EXPECT_EQ(c.code, error.code) << c.what;
        EXPECT_EQ(c.arguments, error.arguments) << c.what;
    }
}

TEST_F(SwapImageManagerTest, AFullStoreTakesNoBlock) {
    Ref<SwapImageManager> swim = smallStore();
    const uint64_t a = written(*swim, patterned(3 * 64, 1));
    const uint64_t b = written(*swim, patterned(2 * 64, 2));
    // The first message took three blocks and the second two. Removing the first leaves five never
    // used and three freed, so eight of the ten are available.
    ASSERT_EQ(0, swim->remove(a));
    uint64_t handle = 5;
    // The eight blocks found are not enough for nine, and the write must give them all back before
    // it fails.
    EXPECT_EQ(code(0x890088bc), write(*swim, patterned(9 * 64, 3), handle));
    EXPECT_EQ((std::vector<std::string>{"9", "8"}), lastError().arguments) << "blocks needed, found";
    EXPECT_EQ(NONE, handle);
    // Exactly the eight blocks that were free are free again.
    EXPECT_NE(NONE, written(*swim, patterned(8 * 64, 4)));
    EXPECT_EQ(code(0x890088bc), write(*swim, "x", handle));
    EXPECT_EQ((std::vector<std::string>{"1", "0"}), lastError().arguments);
    EXPECT_EQ(patterned(2 * 64, 2), readBack(*swim, b));
}

// A handle carries no serial number, so a reused block can only be told apart by comparing its
// footer with what the handle says about continuation and neighbours.
TEST_F(SwapImageManagerTest, AStaleHandleNeitherReadsNorFreesAnotherMessage) {
    struct Case {
        const char* what;
        std::vector<size_t> before;  // message sizes written and removed: the last handle goes stale
        std::vector<size_t> after;   // messages written since, over the same blocks
        std::vector<std::string> arguments;
    };
    // In the first case the handle says block 0 stands alone, but its footer now names a next
    // block. In the second it is the other way round. In the third the first message keeps blocks
    // 0 and 1, so the stale handle starts at block 2, now a message of its own.
    const Case cases[] = {
        {"one block, now the first of two", {64}, {65}, {"0", "0"}},
        {"two blocks, now two messages of one", {65}, {1, 1}, {"0", "0"}},
        {"three blocks after one of two, now messages of one", {100, 150}, {64, 64, 64, 64}, {"2", "0"}},
    };
    for (const Case& c : cases) {
        testing_util::TempDir caseFolder;
        Ref<SwapImageManager> swim = new SwapImageManager(
            store_test::configured("PagingTasksInput", caseFolder.path(), store_test::SMALL_STORE));
        uint64_t stale = NONE;
        for (size_t size : c.before) {
            stale = written(*swim, patterned(size, 1));
        }
        // Only the last message is removed; earlier ones stay and keep their blocks occupied.
        ASSERT_EQ(0, swim->remove(stale)) << c.what;
        std::vector<std::pair<uint64_t, std::string>> others;
        for (size_t size : c.after) {
            // Seeds from 5 upwards give each new message other bytes than the stale one, which
            // used seed 1, so a mix-up would show.
            const std::string bytes = patterned(size, static_cast<int>(others.size()) + 5);
            others.emplace_back(written(*swim, bytes), bytes);
        }
        int32_t result = 0;
        readBack(*swim, stale, &result);
        EXPECT_EQ(code(0x890088bb), result) << c.what;
        EXPECT_EQ(c.arguments, lastError().arguments) << c.what;
        // Removing has to check the footer as reading does, or the stale handle would free blocks
        // of a live message. The loop below confirms that those messages are intact.
        EXPECT_EQ(code(0x890088bb), swim->remove(stale)) << c.what;
        lastError();
        for (const auto& other : others) EXPECT_EQ(other.second, readBack(*swim, other.first)) << c.what;
    }
}

TEST_F(SwapImageManagerTest, ATracingElementReadFailsInOrder) {
    std::ostringstream captured;
    // Output to std::cout is caught while this element type is in use. The old buffer must be back
    // before captured goes out of scope, so the checks come after that.
    std::streambuf* previous = std::cout.rdbuf(captured.rdbuf());
    Ref<SwapImageManager> swim = smallStore("pmeType=\"0\"");
    const uint64_t handle = written(*swim, "traced");
    int32_t result = 0;
    readBack(*swim, handle, &result);
    std::cout.rdbuf(previous);
    EXPECT_EQ(code(0x890088c4), result);
    // 96 is the size of one whole block with its footer.
    EXPECT_EQ((std::vector<std::string>{"96", "0", elementFile(".task.input.paging.0")}), lastError().arguments);
}

TEST_F(SwapImageManagerTest, AFailedElementWriteLeavesNoBlockTaken) {
    Ref<SwapImageManager> swim = smallStore("pmeType=\"1\"");
    struct rlimit previous;
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &previous));
    // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the system call fails and the store can report it.
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = previous;
    // Only the soft limit is lowered, so it can be raised again. Block 0 ends at byte 96 and fits
    // under 146; block 1 would end at 192.
    limit.rlim_cur = 96 + 50;  // the second block cannot go out whole
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limit));
    uint64_t handle = 5;
    const int32_t result = write(*swim, patterned(100, 1), handle);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    // Limit and signal handler apply to the whole process, so both are restored before the first
    // check.
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(code(0x890088c3), result);
    EXPECT_EQ(NONE, handle);
    lastError();
    // Handle 0 means block 0 was given out again, although it had already been written when the
    // next block failed.
    EXPECT_EQ(0u, written(*swim, "again at block 0"));
}

TEST_F(SwapImageManagerTest, ResetKeepsMessagesAndCleanupRemovesTheFiles) {
    Ref<SwapImageManager> swim = smallStore();
    const uint64_t handle = written(*swim, patterned(200, 1));
    // Created after the first write, so that only messages from reset onwards are collected.
    testing_util::LogCollector log("ork.paging.SwapImageManager");
    EXPECT_EQ(0, swim->reset());
    EXPECT_TRUE(log.contains("DEBUG", "SwapImageManager::reset Finished:  hr: <0> sev: <0> code: <0>"));
    EXPECT_EQ(patterned(200, 1), readBack(*swim, handle));
    EXPECT_EQ(64u, swim->getBlockSize());

    ISwapImageManager::RecoveryMap records;
    // Both forms of recover report success and only log a warning; the caller's map is left empty.
    EXPECT_EQ(0, swim->recover(records, 64));
    EXPECT_EQ(0, swim->recover());
    EXPECT_EQ((std::vector<std::string>{"SwapImageManager::recover(list) method not implemented",
                                        "SwapImageManager::recover Method not implemented"}),
              log.messagesAt("WARN"));
    EXPECT_TRUE(records.empty());

    swim->cleanup(true);
    EXPECT_FALSE(testing_util::fileExists(elementFile()));
}

TEST_F(SwapImageManagerTest, DividesAMessageWithoutCopyingItsBytes) {
    Ref<OpenStore> swim =
        new OpenStore(store_test::configured("PagingTasksInput", folder.path(), store_test::SMALL_STORE));
    // The pieces hold 180 bytes, of which 170 are divided. Their borders do not match the block
    // borders, and one piece is empty.
    Chain message = chainOf({patterned(50, 1), "", patterned(100, 2), patterned(30, 3)});
    OpenStore::WriteBlockList blocks;
    uint32_t needed = 0;
    uint32_t found = 0;
    // 170 bytes need three blocks of 64. Needed and found are separate results because a full
    // store finds fewer; the blocks must be allocated before divideBlocks can spread the message
    // over them.
    swim->allocateBlocks(170, blocks, needed, found);
    ASSERT_EQ(3u, needed);
    ASSERT_EQ(3u, found);
    swim->divideBlocks(message.get(), 170, blocks);
    std::string joined;
    for (size_t k = 0; k < blocks.size(); ++k) {
        EXPECT_EQ(k + 1 < blocks.size(), blocks[k]->isContinued()) << k;
        for (const ACE_Message_Block* piece = blocks[k]->getData(); piece; piece = piece->cont()) {
            // A piece that points into the buffer of one of the message's own parts was not
            // copied.
            bool shared = false;
            for (const ACE_Message_Block* source = message.get(); source; source = source->cont())
                shared = shared || (piece->rd_ptr() >= source->base() && piece->rd_ptr() < source->end());
            EXPECT_TRUE(shared) << "block " << k << " points into the message's own buffers";
        }
        joined += bytesOf(blocks[k]->getData());
        // Block 0 takes 50 + 14 bytes from two pieces, block 1 the next 64 of the 100-byte piece,
        // and block 2 its last 22 and 20 of the final piece, 42 in all.
        EXPECT_EQ(k < 2 ? 64u : 42u, bytesOf(blocks[k]->getData()).size()) << k;
    }
    EXPECT_EQ(bytesOf(message.get()).substr(0, 170), joined);
}

TEST_F(SwapImageManagerTest, TheEmptyFooterIsEncodedOnce) {
    Ref<OpenStore> swim =
        new OpenStore(store_test::configured("PagingTasksInput", folder.path(), store_test::SMALL_STORE));
    SwimFooter footer;
    // Decoding has to succeed, so even the footer of an unused block needs a valid checksum.
    ASSERT_TRUE(footer.decode(swim->emptyFooter_));
    PagingAttributes attributes = footer.attributes;
    EXPECT_EQ(0u, attributes.encode());
    // An unused block has no neighbours, and its position, total and length are 0. The last four
    // bytes, the checksum, are left out.
    EXPECT_EQ("01000000" "00000000" "ffffffff" "ffffffff" "00000000" "00000000" "00000000",
              hexOf(std::string(swim->emptyFooter_, 28)));
}

// A cookie keeps the element number in its low 8 bits, the continued flag in bit 9 (0x200) and the
// block number from bit 10 up. Element 2 and block 5 give 5 << 10 | 2 = 0x1402, or 0x1602 when
// continued. The last case has the largest block number that 22 bits can hold.
TEST_F(SwapImageManagerTest, HandlesNameTheirElementAndBlocks) {
    struct Case {
        uint32_t pme, block;
        bool continued;
        uint32_t cookie;
    };
    const Case cases[] = {
        {2, 5, false, 0x1402}, {2, 5, true, 0x1602}, {2, 6, false, 0x1802}, {255, 4194303, false, 0xfffffcff}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.cookie, swim::makeCookie(c.pme, c.block, c.continued));
        EXPECT_EQ(c.pme, swim::pmeOf(c.cookie));
        EXPECT_EQ(c.block, swim::blockOf(c.cookie));
        EXPECT_EQ(c.continued, swim::isContinued(c.cookie));
    }
    // A handle is the first block's cookie in the high half and the second's in the low half,
    // which is 0 for a message of one block.
    EXPECT_EQ(0x0000140200000000u, swim::makeHandle(0x1402, 0));
    EXPECT_EQ(0x0000160200001802u, swim::makeHandle(0x1602, 0x1802));
}

}  // namespace
