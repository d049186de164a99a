/*
 * Checks a record store on disk both through its interface and through the raw bytes of its
 * element file. The tests open a store in a temporary folder, write records of one block, and
 * compare handles, file bytes, errors and log lines. Restart tests let the first store go out of
 * scope, in some cases damage the file, then open a second store over the same folder and run a
 * scan, which brings back the records and marks their blocks as taken. New records take free
 * blocks from 0 upwards, so the tests can predict handles.
 */
#include "servers/ork/persistence/JournalingSwim.h"

#include "servers/ork/persistence/tests/ChainHelpers.h"
#include "testing/ErrorExpectations.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/ork/persistence/tests/StoreSettings.h"
#include "servers/ork/persistence/SwimFooter.h"
#include "servers/ork/persistence/SwimCookie.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>

namespace {

using store_test::patterned;
using testing_util::bytesOf;
using testing_util::hexOf;

const char* const STORE = "JournalingSessions";
// The record bytes one block can hold. The 32-byte footer follows them on disk, so block n starts
// at n * 96 and has its footer at n * 96 + 64; for block 1 that is offset 160.
const uint32_t PAYLOAD = 64;
const uint32_t REAL_BLOCK = 96;
// The empty footer: byte order 1, attributes 0, no neighbours, sequence, total and length 0.
const char* const EMPTY_FOOTER = "0100000000000000ffffffffffffffff0000000000000000000000002c5aab62";

uint64_t handleOf(uint32_t block) { return swim::makeHandle(swim::makeCookie(0, block, false), 0); }

std::string elementIn(const std::string& folder) { return folder + "/App1.G7.session.journaling.0.0"; }

std::string bytesAt(const std::string& path, uint64_t offset, size_t length) {
    return testing_util::readFile(path).substr(offset, length);
}

class JournalingSwimTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }

    // A journal of 64-byte records (blocks of 96 bytes on disk); blocks blocks.
    Ref<ISwapImageManager> open(uint32_t blocks = 10, const std::string& attributes = "") {
        // Non-empty attributes replace the whole setting, so blocks then has no effect and the
        // rolling sub-file test passes 0. By default, 10 blocks give a diskSpace of 10 * 96 = 960,
        // footers included.
        const std::string settings =
            attributes.empty() ? "blockSize=\"64\" diskSpace=\"" + std::to_string(blocks * REAL_BLOCK) + "\""
                               : attributes;
        return createJournalingSwim(STORE, store_test::configured(STORE, folder.path(), settings));
    }

    // Writes the bytes as a record with the handle; the result.
    static int32_t write(ISwapImageManager& swim, const std::string& bytes, uint64_t& handle) {
        // The chain stays with the test and ends with this call. The handle works both ways:
        // NO_ENTRY asks for a free block and is replaced by the new handle, while a handle kept
        // from earlier rewrites the record in its own block.
        store_test::Chain chain = store_test::chainOf({bytes});
        return swim.write(chain.get(), static_cast<uint32_t>(bytes.size()), PagingAttributes(), handle);
    }
    static uint64_t writeNew(ISwapImageManager& swim, const std::string& bytes) {
        uint64_t handle = ISwapImageManager::NO_ENTRY;
        EXPECT_EQ(0, write(swim, bytes, handle));
        return handle;
    }

    // The records a scan of the store's files finds: handle to bytes.
    std::map<uint64_t, std::string> scan(uint32_t blocks, uint32_t batch, int32_t* result = nullptr) {
        Ref<ISwapImageManager> swim = open(blocks);
        return scanWith(*swim, batch, result);
    }
    static std::map<uint64_t, std::string> scanWith(ISwapImageManager& swim, uint32_t batch,
                                                    int32_t* result = nullptr) {
        ISwapImageManager::RecoveryMap records;
        // recover leaves the chains in the map to the caller, so each is released below once its
        // bytes are copied. Callers that pass no result judge the scan by its records alone.
        const int32_t code = swim.recover(records, batch);
        if (result) *result = code;
        std::map<uint64_t, std::string> found;
        for (auto& record : records) {
            found[record.first] = bytesOf(record.second);
            record.second->release();
        }
        return found;
    }

    testing_util::TempDir folder;
};

TEST_F(JournalingSwimTest, AFirstWriteTakesABlockAndARewriteStaysInItKeepingTheHandle) {
    Ref<ISwapImageManager> swim = open();
    uint64_t first = writeNew(*swim, patterned(40, 1));
    EXPECT_EQ(handleOf(0), first);
    EXPECT_EQ(handleOf(1), writeNew(*swim, patterned(10, 2)));

    uint64_t rewritten = first;
    // 64 bytes fill the payload exactly. The 50 bytes written next must replace the tail with fill
    // and set the length anew, or leftovers of the longer record would show.
    ASSERT_EQ(0, write(*swim, patterned(64, 3), rewritten));
    EXPECT_EQ(first, rewritten);
    ASSERT_EQ(0, write(*swim, patterned(50, 4), rewritten));
    EXPECT_EQ(first, rewritten);

    // Block 0: the 50 bytes, '0' fill, a live one-block footer of length 50.
    const std::string block = bytesAt(elementIn(folder.path()), 0, REAL_BLOCK);
    EXPECT_EQ(patterned(50, 4), block.substr(0, 50));
    EXPECT_EQ(std::string(14, '0'), block.substr(50, 14));
    EXPECT_EQ("0100000000000080ffffffffffffffff010000000100000032000000",
              hexOf(block.substr(PAYLOAD, 28)));
    EXPECT_EQ(patterned(10, 2), bytesAt(elementIn(folder.path()), REAL_BLOCK, 10)) << "block 1 untouched";
    EXPECT_EQ(handleOf(2), writeNew(*swim, "x")) << "no block was taken by the rewrites";

    ACE_Message_Block* read = nullptr;
    ASSERT_EQ(0, swim->read(first, &read, "normal"));
    store_test::Chain owned(read);
    EXPECT_EQ(patterned(50, 4), bytesOf(read));
}

TEST_F(JournalingSwimTest, ARecordLongerThanOneBlockIsRefusedAndNothingIsWritten) {
    Ref<ISwapImageManager> swim = open();
    uint64_t handle = ISwapImageManager::NO_ENTRY;
    // 65 bytes need two blocks of 64 where one is allowed, hence the arguments 2 and 1. The 200
    // bytes further down need four, since three hold just 192.
    EXPECT_EQ(code(0x890088bc), write(*swim, patterned(65, 1), handle));
    RaisedError refused = lastError();
    EXPECT_EQ(code(0x890088bc), refused.code);
    EXPECT_EQ((std::vector<std::string>{"2", "1"}), refused.arguments);
    EXPECT_EQ(ISwapImageManager::NO_ENTRY, handle);
    struct stat status;
    EXPECT_TRUE(::stat(elementIn(folder.path()).c_str(), &status) != 0 || status.st_size == 0);

    uint64_t kept = writeNew(*swim, patterned(30, 2));
    const std::string before = bytesAt(elementIn(folder.path()), 0, REAL_BLOCK);
    uint64_t rewritten = kept;
    EXPECT_EQ(code(0x890088bc), write(*swim, patterned(200, 3), rewritten));
    EXPECT_EQ((std::vector<std::string>{"4", "1"}), lastError().arguments);
    EXPECT_EQ(kept, rewritten);
    EXPECT_EQ(before, bytesAt(elementIn(folder.path()), 0, REAL_BLOCK)) << "the record is not cut";
    EXPECT_EQ(handleOf(1), writeNew(*swim, "y")) << "the refused first write took no block";
}

TEST_F(JournalingSwimTest, ARemovedRecordIsClearedOnDiskFreedAndNotFoundByTheNextScan) {
    std::vector<uint64_t> handles;
    {
        Ref<ISwapImageManager> swim = open();
        for (int k = 0; k < 3; ++k) handles.push_back(writeNew(*swim, patterned(20 + k, k)));
        ASSERT_EQ(0, swim->remove(handles[1]));
        // Removing rewrites just these 32 bytes at offset 160. The 21 record bytes stay in the
        // file, so it is the empty footer that keeps a later scan from finding them.
        EXPECT_EQ(EMPTY_FOOTER, hexOf(bytesAt(elementIn(folder.path()), REAL_BLOCK + PAYLOAD, 32)));
        EXPECT_EQ(patterned(21, 1), bytesAt(elementIn(folder.path()), REAL_BLOCK, 21)) << "only the footer changes";

        testing_util::LogCollector log("ork.journaling.JournalingSwim");
        EXPECT_EQ(code(0x890088c0), swim->remove(handles[1]));
        EXPECT_EQ((std::vector<std::string>{"1", "0"}), lastError().arguments);
        EXPECT_EQ(code(0x890088c1), swim->remove(ISwapImageManager::NO_ENTRY));
        EXPECT_EQ(2u, log.messagesAt("WARN").size());
        EXPECT_EQ(handleOf(1), writeNew(*swim, patterned(22, 5))) << "the freed block is taken again";
        ASSERT_EQ(0, swim->remove(handleOf(1)));
    }
    Ref<ISwapImageManager> restarted = open();
    // The scan has to come before the first new write: it tells the new store that blocks 0 and 2
    // are taken, so that the write after it lands in block 1.
    const std::map<uint64_t, std::string> records = scanWith(*restarted, 64);
    EXPECT_EQ((std::map<uint64_t, std::string>{{handles[0], patterned(20, 0)}, {handles[2], patterned(22, 2)}}),
              records);
    EXPECT_EQ(handleOf(1), writeNew(*restarted, "z")) << "the scan marked only the live blocks";
}

TEST_F(JournalingSwimTest, AScanOfAFileShorterThanItsElementFindsTheRecordsPresent) {
    {
        Ref<ISwapImageManager> swim = open();
        for (int k = 0; k < 3; ++k) writeNew(*swim, patterned(30, k));
    }
    // Cuts the file to 2 * 96 + 48 = 240 bytes. Blocks 0 and 1 stay whole, and block 2 loses its
    // second half, footer included. The first batch of 4 blocks therefore runs past the end of the
    // file, which must not count as a failed read.
    ASSERT_EQ(0, ::truncate(elementIn(folder.path()).c_str(), 2 * REAL_BLOCK + REAL_BLOCK / 2));
    int32_t result = -1;
    const std::map<uint64_t, std::string> records = scan(10, 4, &result);
    EXPECT_EQ(0, result);
    EXPECT_EQ(nullptr, vor::takeLastError());
    EXPECT_EQ((std::map<uint64_t, std::string>{{handleOf(0), patterned(30, 0)}, {handleOf(1), patterned(30, 1)}}),
              records);
}

TEST_F(JournalingSwimTest, ABlockWhoseFooterIsNotAWholeLiveRecordIsSkippedAndStaysFree) {
    struct Case {
        const char* what;
        std::function<void(SwimFooter&)> forge;  // null: break the checksum instead
    };
    const Case cases[] = {
        {"a checksum that does not match", nullptr},
        {"a valid footer without the live bit", [](SwimFooter& footer) { footer.attributes.setFlag(false); }},
        {"a valid footer with a length beyond the payload", [](SwimFooter& footer) { footer.length = PAYLOAD + 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_util::TempDir caseFolder;
        const std::string element = caseFolder.path() + "/App1.G7.session.journaling.0.0";
        auto openHere = [&] {
            return createJournalingSwim(STORE, store_test::configured(STORE, caseFolder.path(), "blockSize=\"64\" diskSpace=\"960\""));
        };
        {
            Ref<ISwapImageManager> swim = openHere();
            for (int k = 0; k < 2; ++k) writeNew(*swim, patterned(30, k));
        }
        std::string footerBytes = bytesAt(element, PAYLOAD, SwimFooter::SIZE);
        if (c.forge) {
            SwimFooter footer;
            // The untouched footer must decode first. encode then writes the changed field back
            // into a well-formed footer, so the block is skipped for that field and not for its
            // checksum; the forged length of 65 is one more than a block holds.
            ASSERT_TRUE(footer.decode(footerBytes.data()));
            c.forge(footer);
            footer.encode(&footerBytes[0]);
        } else {
            // Changes one byte in the middle and leaves the final bytes as they were, so content
            // and checksum no longer agree.
            footerBytes[20] ^= 0x07;
        }
        {
            // Opening with in and out together keeps the existing content. The inner scope closes
            // the file, so the new bytes are written out before the store opens it.
            std::fstream file(element, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(PAYLOAD);
            file.write(footerBytes.data(), static_cast<std::streamsize>(footerBytes.size()));
        }
        Ref<ISwapImageManager> swim = openHere();
        // Finding block 1 shows that a bad footer skips its own block and does not end the scan.
        // Block 0 then counts as free and is handed out first.
        EXPECT_EQ((std::map<uint64_t, std::string>{{handleOf(1), patterned(30, 1)}}), scanWith(*swim, 64));
        EXPECT_EQ(handleOf(0), writeNew(*swim, "n"));
    }
}

TEST_F(JournalingSwimTest, ARewriteWithAHandleOutsideTheStoreIsRefused) {
    Ref<ISwapImageManager> swim = open();
    // The first handle has 9 where this store's handles have 0; the second names block 10 in a
    // store whose blocks are 0 to 9. The error code is read after the loop, so it belongs to block
    // 10.
    for (uint64_t stale : {swim::makeHandle(swim::makeCookie(9, 0, false), 0), handleOf(10)}) {
        uint64_t handle = stale;
        EXPECT_GT(0, write(*swim, "r", handle));
        EXPECT_EQ(stale, handle);
    }
    EXPECT_EQ(code(0x890088b9), lastError().code);
    EXPECT_EQ(handleOf(0), writeNew(*swim, "n")) << "nothing was taken";
}

TEST_F(JournalingSwimTest, AScanReadsInBatchesOfBlocks) {
    {
        Ref<ISwapImageManager> swim = open(100);
        // These blocks lie at both ends of the store and on both sides of the batch edge: 100
        // blocks in batches of 64 are read as 0 to 63 and 64 to 99.
        for (uint32_t block : {0u, 63u, 64u, 99u}) {
            uint64_t handle = handleOf(block);  // written in place: a handle kept from earlier
            ASSERT_EQ(0, write(*swim, patterned(8, static_cast<int>(block)), handle));
        }
    }
    testing_util::LogCollector log("ork.paging.SwapImageManager");
    const std::map<uint64_t, std::string> records = scan(100, 64);
    EXPECT_EQ((std::vector<std::string>{"SwapImageManager::recoverChain reading blocks <0> to <63> of element <0>",
                                        "SwapImageManager::recoverChain reading blocks <64> to <99> of element <0>"}),
              log.messagesAt("TRACE"));
    std::set<uint64_t> found;
    for (const auto& record : records) found.insert(record.first);
    EXPECT_EQ((std::set<uint64_t>{handleOf(0), handleOf(63), handleOf(64), handleOf(99)}), found);
}

TEST_F(JournalingSwimTest, AScanBatchEndsAtTheEndOfARollingSubFile) {
    // Blocks of 1 MiB: a sub-file holds 2047 of them, so a batch of 16 that
    // starts at block 2032 would cross into the second sub-file. The files
    // are sparse; the scan reads the whole first sub-file.
    const std::string geometry = "blockSize=\"1048576\" diskSpace=\"" + std::to_string(2100ull * 1048608) + "\"";
    // Blocks 2046 and 2047 are the last of the first sub-file and the first of the second; 0 and
    // 2099 are the ends of the store. The batch that starts at 2032 has to stop at 2046, after 15
    // blocks instead of 16, and the next one starts at 2047.
    const uint32_t blocks[] = {0, 2046, 2047, 2099};
    {
        Ref<ISwapImageManager> swim = open(0, geometry);
        for (uint32_t block : blocks) {
            uint64_t handle = handleOf(block);
            ASSERT_EQ(0, write(*swim, patterned(16, static_cast<int>(block)), handle));
        }
    }
    Ref<ISwapImageManager> swim = open(0, geometry);
    int32_t result = -1;
    const std::map<uint64_t, std::string> records = scanWith(*swim, 16, &result);
    EXPECT_EQ(0, result);
    std::map<uint64_t, std::string> expected;
    for (uint32_t block : blocks) expected[handleOf(block)] = patterned(16, static_cast<int>(block));
    EXPECT_EQ(expected, records);
}

TEST_F(JournalingSwimTest, RecoverWithoutArgumentsOnlyWarns) {
    Ref<ISwapImageManager> swim = open();
    testing_util::LogCollector log("ork.journaling.JournalingSwim");
    // Returns 0 although it delivers no records, so the warning is the one sign of it. Records
    // come from the overload that takes a map and a batch size.
    EXPECT_EQ(0, swim->recover());
    EXPECT_EQ(std::vector<std::string>{"JournalingSwim::recover() method not implemented"}, log.messagesAt("WARN"));
}

}  // namespace
