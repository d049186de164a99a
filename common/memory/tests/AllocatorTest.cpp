/*
 * Checks the counting allocator's running total, its refusals, its fills and its use from several
 * threads, then the process-wide allocator slot. Most tests make an allocator of their own, so its
 * total starts at 0 and must be back at 0 once the blocks are freed. The slot is shared by the
 * whole process, so its test has to restore what it found.
 */
#include "common/memory/VorACE_Allocator.h"
#include "common/memory/RecyclingAllocator.h"
#include "common/memory/VorPrivate_Allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(VorACE_AllocatorTest, CountsBlocksAtOrAboveTheThreshold) {
    VorACE_Allocator allocator(false, true);
    // The threshold is 0x7FFF8, or 524280: one byte less is not counted, the exact value is. The
    // total holds the bytes asked for, without the size header.
    const struct {
        size_t bytes;
        size_t counted;
    } cases[] = {{1, 0}, {524279, 0}, {524280, 524280}, {2000000, 2000000}};
    for (const auto& c : cases) {
        void* block = allocator.malloc(c.bytes);
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(c.counted, allocator.getLargeBlockBytes()) << c.bytes;
        allocator.free(block);
        EXPECT_EQ(0u, allocator.getLargeBlockBytes()) << c.bytes;
    }
    // 3 * 200000 = 600000 bytes, so the product is what gets compared with the threshold, not the
    // element size.
    void* elements = allocator.calloc(size_t(3), size_t(200000));
    EXPECT_EQ(600000u, allocator.getLargeBlockBytes());
    allocator.free(elements);
    EXPECT_EQ(0u, allocator.getLargeBlockBytes());
}

TEST(VorACE_AllocatorTest, ZeroBytesNullAndOverflow) {
    VorACE_Allocator allocator(true, false);
    EXPECT_EQ(nullptr, allocator.malloc(0));
    EXPECT_EQ(nullptr, allocator.calloc(size_t(0)));
    EXPECT_EQ(nullptr, allocator.calloc(size_t(0), size_t(8), 'x'));
    // SIZE_MAX / 2 exceeds SIZE_MAX / 4, so this is refused before the multiplication can wrap to
    // a small size.
    EXPECT_EQ(nullptr, allocator.calloc(SIZE_MAX / 2, size_t(4)));
    // The product check does not apply here: adding the header to this size would wrap, and
    // allocate refuses it for that.
    EXPECT_EQ(nullptr, allocator.malloc(SIZE_MAX - 4));
    allocator.free(nullptr);
    EXPECT_EQ(0u, allocator.getLargeBlockBytes());
}

TEST(VorACE_AllocatorTest, CallocFills) {
    VorACE_Allocator allocator(false, true);
    // A non-zero fill is written after a plain allocation, while the default fill takes the
    // separate zeroed path.
    char* filled = static_cast<char*>(allocator.calloc(size_t(10), char(0x41)));
    char* zeroed = static_cast<char*>(allocator.calloc(size_t(10)));
    ASSERT_TRUE(filled && zeroed);
    EXPECT_EQ(std::string(10, 'A'), std::string(filled, 10));
    EXPECT_EQ(std::string(10, '\0'), std::string(zeroed, 10));
    allocator.free(filled);
    allocator.free(zeroed);
}

// Small blocks are recycled, large ones come from the C heap: either kind
// keeps every byte asked for, may be freed on another thread, and a zeroed
// request gets zeros even from a block that held something before.
TEST(VorACE_AllocatorTest, BlocksOfEverySizeKeepTheirBytesAcrossThreadsAndZeroedOnesAreZeros) {
    VorACE_Allocator allocator(false, true);
    // With a 16-byte header, LARGEST_RECYCLED - 16 is the last size that is recycled, and
    // LARGEST_RECYCLED itself already goes to the C heap.
    const size_t sizes[] = {1, 40, 4000, RecyclingAllocator::LARGEST_RECYCLED - 16, RecyclingAllocator::LARGEST_RECYCLED,
                            100000};
    for (size_t bytes : sizes) {
        char* block = static_cast<char*>(allocator.malloc(bytes));
        ASSERT_NE(nullptr, block) << bytes;
        std::memset(block, 0x5a, bytes);
        std::thread([&] {
            EXPECT_EQ(std::string(bytes, 'Z'), std::string(block, bytes)) << bytes;
            allocator.free(block);
        }).join();

        // Leaves a block full of 0x77 behind, so that the calloc of the same size may get that
        // memory and would show any byte it failed to clear.
        char* dirty = static_cast<char*>(allocator.malloc(bytes));
        ASSERT_NE(nullptr, dirty) << bytes;
        std::memset(dirty, 0x77, bytes);
        allocator.free(dirty);
        char* zeroed = static_cast<char*>(allocator.calloc(bytes));
        ASSERT_NE(nullptr, zeroed) << bytes;
        EXPECT_EQ(std::string(bytes, '\0'), std::string(zeroed, bytes)) << bytes;
        allocator.free(zeroed);
    }
    EXPECT_EQ(0u, allocator.getLargeBlockBytes());
}

TEST(VorACE_AllocatorTest, TotalStaysExactUnderConcurrentUse) {
    VorACE_Allocator allocator(false, true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&allocator] {
            // Sizes run from 524280 to 524479, so each of the 800 blocks is added and subtracted
            // once; a lost update would leave a total other than 0.
            for (int i = 0; i < 200; ++i) allocator.free(allocator.malloc(VorACE_Allocator::LARGE_BLOCK_THRESHOLD + i));
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(0u, allocator.getLargeBlockBytes());
}

TEST(VorPrivate_AllocatorTest, SlotHoldsWhatTheDaemonInstalls) {
    // This read comes first so that the slot is filled and the exchange below has a non-null
    // allocator to return.
    ACE_Allocator* initial = VorPrivate_Allocator::instance();
    ASSERT_NE(nullptr, initial);
    EXPECT_EQ(initial, VorPrivate_Allocator::instance());

    VorACE_Allocator daemonAllocator(false, true);
    EXPECT_EQ(initial, VorPrivate_Allocator::instance(&daemonAllocator));
    EXPECT_EQ(&daemonAllocator, VorPrivate_Allocator::instance());
    // The slot does not own daemonAllocator, which ends with this test, so the initial allocator
    // has to go back before that.
    EXPECT_EQ(&daemonAllocator, VorPrivate_Allocator::instance(initial));
    EXPECT_EQ(initial, VorPrivate_Allocator::instance());
}

}  // namespace
