#include "servers/ork/persistence/SwapImageManager.h"

#include "servers/ork/persistence/tests/ChainHelpers.h"
#include "testing/ChildProcess.h"
#include "testing/ErrorExpectations.h"
#include "testing/Eventually.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/ork/persistence/tests/StoreSettings.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using store_test::patterned;
using store_test::RESTART_SIZES;
using testing_util::bytesOf;

const char* const RECOVERY_TEST_LOGGER = "ork.paging.SwapImageManager";
const uint32_t REAL_BLOCK = 96;
const uint32_t PAYLOAD = 64;

std::string bytesAt(const std::string& path, uint64_t offset, size_t length) {
    return testing_util::readFile(path).substr(offset, length);
}

void putBytes(const std::string& path, uint64_t offset, const std::string& bytes) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Rewrites a block's footer with a valid checksum after the change.
template <class Change>
void forgeFooter(const std::string& path, uint32_t block, Change change) {
    const uint64_t offset = uint64_t(block) * REAL_BLOCK + PAYLOAD;
    SwimFooter footer;
    ASSERT_TRUE(footer.decode(bytesAt(path, offset, SwimFooter::SIZE).data()));
    change(footer);
    char bytes[SwimFooter::SIZE];
    footer.encode(bytes);
    putBytes(path, offset, std::string(bytes, sizeof(bytes)));
}

std::string elementIn(const std::string& folder) { return folder + "/App1.G7.task.input.paging.0.0"; }

Ref<ISwapImageManager> openStore(const std::string& folder) {
    return createSwapImageManager("PagingTasksInput",
                                  store_test::configured("PagingTasksInput", folder, store_test::SMALL_STORE));
}

std::string readBack(ISwapImageManager& swim, uint64_t handle, int32_t* result = nullptr) {
    ACE_Message_Block* block = nullptr;
    const int32_t code = swim.read(handle, &block, "normal");
    if (result) *result = code;
    store_test::Chain owned(block);
    return bytesOf(block);
}

uint64_t write(ISwapImageManager& swim, size_t size, int seed = 9) {
    const std::string bytes = patterned(size, seed);
    store_test::Chain chain = store_test::chainOf({bytes});
    uint64_t handle = ISwapImageManager::NO_ENTRY;
    EXPECT_EQ(0, swim.write(chain.get(), static_cast<uint32_t>(size), PagingAttributes(), handle));
    return handle;
}

// The line of handles the writer printed; empty while there is none.
std::string handleLine(const std::string& output) {
    const std::string text = testing_util::readFile(output);
    const size_t start = text.find("handles");
    const size_t end = start == std::string::npos ? start : text.find('\n', start);
    return end == std::string::npos ? "" : text.substr(start, end - start);
}

// Runs the writer in its own process on the folder and kills it once it printed its handles.
std::vector<uint64_t> writeInAnotherProcess(const std::string& folder) {
    const std::string output = folder + "/writer.out";
    testing_util::ChildProcess writer({SWIM_WRITER, folder}, {}, "", output);
    EXPECT_TRUE(testing_util::eventually([&] { return !handleLine(output).empty(); }, 10000))
        << testing_util::readFile(output);
    ::kill(writer.pid(), SIGKILL);
    EXPECT_EQ(128 + SIGKILL, writer.wait(10000));
    std::istringstream line(handleLine(output));
    std::string word;
    line >> word;
    std::vector<uint64_t> handles;
    for (uint64_t handle; line >> std::hex >> handle;) handles.push_back(handle);
    return handles;
}

class RecoveryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }
};

TEST_F(RecoveryTest, AStoreOfAKilledProcessIsRecoveredFromItsHandles) {
    struct Case {
        const char* what;
        std::function<void(const std::string& element)> damage;
        bool bogusHandleFirst;
        bool thirdKept;
        const char* warning;   // a fragment of the one WARN line expected; empty: none
        uint64_t nextWrite;    // the handle a new three-block message gets
    };
    const char* const FREED = "SwapImageManager::recoverChain Deallocating block: pmeId <0> block ID: <3>";
    const Case cases[] = {
        {"intact", [](const std::string&) {}, false, true, "", 0x00001A0000001E00},
        {"the third block's footer damaged",
         [](const std::string& element) { putBytes(element, 5 * REAL_BLOCK + PAYLOAD + 16, "\x07"); }, false, false,
         FREED, 0x00000E0000001200},
        {"a handle beyond the store is skipped, the others marked", [](const std::string&) {}, true, true,
         "Code[S35002]", 0x00001A0000001E00},
        {"the third block cut off the element",
         [](const std::string& element) { ASSERT_EQ(0, ::truncate(element.c_str(), 5 * REAL_BLOCK)); }, false,
         false, FREED, 0x00000E0000001200},
        {"the third footer valid but not live",
         [](const std::string& element) {
             forgeFooter(element, 5, [](SwimFooter& footer) { footer.attributes.setFlag(false); });
         },
         false, false, FREED, 0x00000E0000001200},
        {"the second footer pointing outside the store",
         [](const std::string& element) {
             forgeFooter(element, 4, [](SwimFooter& footer) { footer.next = (20u << 10) | 0x200; });
         },
         false, false, FREED, 0x00000E0000001200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_util::TempDir folder;
        const std::vector<uint64_t> handles = writeInAnotherProcess(folder.path());
        // One, two and three blocks: 0, 1-2 and 3-5.
        ASSERT_EQ((std::vector<uint64_t>{0x0, 0x0000060000000800, 0x00000E0000001200}), handles);
        c.damage(elementIn(folder.path()));

        testing_util::LogCollector log(RECOVERY_TEST_LOGGER);
        Ref<ISwapImageManager> swim = openStore(folder.path());
        std::vector<uint64_t> recovering = handles;
        if (c.bogusHandleFirst) recovering.insert(recovering.begin(), uint64_t(9) << 32);
        EXPECT_EQ(0, swim->recover(recovering));
        const std::vector<std::string> warnings = log.messagesAt("WARN");
        if (*c.warning) {
            ASSERT_EQ(1u, warnings.size());
            EXPECT_NE(std::string::npos, warnings[0].find(c.warning)) << warnings[0];
        } else {
            EXPECT_TRUE(warnings.empty());
        }

        for (int k = 0; k < 2; ++k) EXPECT_EQ(patterned(RESTART_SIZES[k], k), readBack(*swim, handles[k])) << k;
        int32_t result = 0;
        const std::string third = readBack(*swim, handles[2], &result);
        if (c.thirdKept) {
            EXPECT_EQ(patterned(RESTART_SIZES[2], 2), third);
        } else {
            EXPECT_EQ(code(0x890088be), result);
            lastError();
        }
        EXPECT_EQ(c.nextWrite, write(*swim, 150));
    }
}

TEST_F(RecoveryTest, OneAndTwoBlockMessagesAreMarkedWithoutReading) {
    testing_util::TempDir folder;
    std::vector<uint64_t> handles;
    {
        Ref<ISwapImageManager> swim = openStore(folder.path());
        for (size_t size : RESTART_SIZES) handles.push_back(write(*swim, size));
        swim->cleanup(false);
    }
    ASSERT_EQ(0, ::truncate(elementIn(folder.path()).c_str(), 0));
    testing_util::LogCollector log(RECOVERY_TEST_LOGGER);
    Ref<ISwapImageManager> swim = openStore(folder.path());
    EXPECT_EQ(0, swim->recover(handles));
    // Only the three-block message needed a footer, and its element had none.
    EXPECT_EQ(1u, log.messagesAt("WARN").size());
    EXPECT_EQ(uint64_t(0xC00) << 32, write(*swim, 10)) << "blocks 0 to 2 stay marked, 3 is free";
}

TEST_F(RecoveryTest, AStaleHandleFreesNoBlockOfAnotherMessage) {
    testing_util::TempDir folder;
    uint64_t stale, one, three;
    {
        Ref<ISwapImageManager> swim = openStore(folder.path());
        stale = write(*swim, 150, 1);  // blocks 0-2
        ASSERT_EQ(0, swim->remove(stale));
        one = write(*swim, 10, 2);     // block 0
        three = write(*swim, 150, 3);  // blocks 1-3
        swim->cleanup(false);
    }
    testing_util::LogCollector log(RECOVERY_TEST_LOGGER);
    Ref<ISwapImageManager> swim = openStore(folder.path());
    EXPECT_EQ(0, swim->recover({one, three, stale}));
    ASSERT_EQ(1u, log.messagesAt("WARN").size());
    EXPECT_NE(std::string::npos, log.messagesAt("WARN")[0].find("block ID: <0>"));
    EXPECT_EQ(patterned(10, 2), readBack(*swim, one));
    EXPECT_EQ(patterned(150, 3), readBack(*swim, three));
    EXPECT_EQ(uint64_t(0x1000) << 32, write(*swim, 10)) << "blocks 0 to 3 stay marked";
}

}  // namespace
