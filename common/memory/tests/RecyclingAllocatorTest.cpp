#include "common/memory/CombinedDataBlock.h"
#include "common/memory/RecyclingAllocator.h"
#include "common/memory/RecyclingPool.h"
#include "common/memory/RecyclingStdAllocator.h"
#include "common/memory/ZeroFilledAllocator.h"

#include <ace/CDR_Stream.h>
#include <ace/Message_Block.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each size once, written to the last byte and freed: recycled sizes, the
// edge between recycled and heap blocks, and large ones; every block 16-byte
// aligned for CDR.
TEST(RecyclingAllocatorTest, ServesEverySizeAligned) {
    RecyclingAllocator* allocator = RecyclingAllocator::instance();
    // The edges of the classes between powers of two too: a 1 KiB payload
    // behind a data block's header (1120 bytes) fits the 1280-byte class.
    const size_t sizes[] = {1,    48,   49,   1008, 1009, 1120, 1264, 1265, 1776, 1777, 2032, 2033, 10224, 10225,
                            RecyclingAllocator::LARGEST_RECYCLED, RecyclingAllocator::LARGEST_RECYCLED + 1, 1024 * 1024};
    for (size_t bytes : sizes) {
        for (int round = 0; round < 3; ++round) {
            char* block = static_cast<char*>(allocator->malloc(bytes));
            ASSERT_NE(nullptr, block) << bytes;
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16) << bytes;
            std::memset(block, 0x5a, bytes);
            allocator->free(block);
        }
    }
}

// Objects on the recycled base get their type's alignment, also a type with
// a member alone on its cache line (from recycled blocks) and one aligned
// beyond what they serve (from the runtime), whichever form of new makes
// them; large ones come from the heap behind the same header.
struct RecycledPlain : RecycledMemory {
    char bytes[40];
};
struct alignas(64) RecycledOnItsLine : RecycledMemory {
    char bytes[40];
};
struct alignas(128) RecycledOnTwoLines : RecycledMemory {
    char bytes[200];
};
struct alignas(64) RecycledLargeOnItsLine : RecycledMemory {
    char bytes[20000];
};
struct alignas(512) RecycledBeyond : RecycledMemory {
    char bytes[40];
};

template <class T>
void expectAlignedObjects() {
    std::vector<T*> made;
    for (int i = 0; i < 64; ++i) {
        T* object = (i % 2) ? new T() : new (std::nothrow) T();
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(object) % alignof(T)) << alignof(T) << " #" << i;
        std::memset(object->bytes, 0x5a, sizeof object->bytes);
        made.push_back(object);
    }
    for (T* object : made) delete object;
}

TEST(RecyclingAllocatorTest, RecycledObjectsHaveTheirTypesAlignment) {
    expectAlignedObjects<RecycledPlain>();
    expectAlignedObjects<RecycledOnItsLine>();
    expectAlignedObjects<RecycledOnTwoLines>();
    expectAlignedObjects<RecycledLargeOnItsLine>();
    expectAlignedObjects<RecycledBeyond>();
}

// A container on the recycled blocks: a map's nodes made and freed out of
// order keep their entries, a vector's storage grows past the largest
// recycled block onto the heap, and a count beyond the addressable throws.
TEST(RecyclingAllocatorTest, ContainersKeepTheirEntriesOnRecycledBlocks) {
    std::map<uint32_t, std::string, std::less<uint32_t>, RecyclingStdAllocator<std::pair<const uint32_t, std::string>>>
        entries;
    for (uint32_t key = 0; key < 500; ++key) entries[key] = std::to_string(key);
    for (uint32_t key = 0; key < 500; key += 2) entries.erase(key);
    for (uint32_t key = 1000; key < 1100; ++key) entries.emplace(key, std::to_string(key));
    ASSERT_EQ(350u, entries.size());
    uint32_t previous = 0;
    for (const auto& entry : entries) {
        EXPECT_EQ(1u, entry.first % 2 == 1 || entry.first >= 1000 ? 1u : 0u) << entry.first;
        EXPECT_EQ(std::to_string(entry.first), entry.second);
        EXPECT_LT(previous, entry.first);
        previous = entry.first;
    }

    std::vector<uint64_t, RecyclingStdAllocator<uint64_t>> numbers;
    for (uint64_t i = 0; i < 5000; ++i) numbers.push_back(i * 3);
    for (uint64_t i = 0; i < 5000; ++i) ASSERT_EQ(i * 3, numbers[i]);

    RecyclingStdAllocator<uint64_t> allocator;
    EXPECT_THROW(allocator.allocate(SIZE_MAX / 4), std::bad_array_new_length);
    EXPECT_THROW(allocator.allocate(SIZE_MAX / 16), std::bad_alloc);
}

TEST(RecyclingAllocatorTest, ZeroBytesNullAndOverflow) {
    RecyclingAllocator* allocator = RecyclingAllocator::instance();
    EXPECT_EQ(nullptr, allocator->malloc(0));
    EXPECT_EQ(nullptr, allocator->calloc(SIZE_MAX / 2, size_t(4)));
    EXPECT_EQ(nullptr, allocator->malloc(SIZE_MAX - 4));
    allocator->free(nullptr);
}

// A recycled block carries the bytes of its last user: the zero-filling
// allocator must still hand out zeros, since its bytes go to peers.
TEST(RecyclingAllocatorTest, ZeroFilledBlocksAreZeroAfterReuse) {
    ZeroFilledAllocator* allocator = ZeroFilledAllocator::instance();
    for (size_t bytes : {size_t(40), size_t(1000), size_t(100000)}) {
        for (int round = 0; round < 70; ++round) {
            unsigned char* block = static_cast<unsigned char*>(allocator->malloc(bytes));
            ASSERT_NE(nullptr, block);
            for (size_t i = 0; i < bytes; ++i) ASSERT_EQ(0, block[i]) << bytes << " byte " << i;
            std::memset(block, 0xab, bytes);
            allocator->free(block);
        }
    }
    char* filled = static_cast<char*>(allocator->calloc(size_t(10), size_t(3), '#'));
    ASSERT_NE(nullptr, filled);
    EXPECT_EQ(std::string(30, '#'), std::string(filled, 30));
    allocator->free(filled);
}

// The pattern of a burst of calls: one thread makes the blocks (a CDR
// stream's message block, data block and buffer), another frees them, and
// both threads end while blocks wait in their caches.
TEST(RecyclingAllocatorTest, BlocksMadeOnOneThreadAndFreedOnAnother) {
    const int COUNT = 20000;
    std::vector<ACE_Message_Block*> made(COUNT, nullptr);
    std::thread maker([&] {
        for (int i = 0; i < COUNT; ++i) {
            ACE_OutputCDR out(size_t(64 + i % 3000), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN,
                              ZeroFilledAllocator::instance(), RecyclingAllocator::instance(),
                              RecyclingAllocator::instance());
            out.write_long(i);
            made[i] = out.begin()->duplicate();
        }
    });
    maker.join();
    int wrong = 0;
    std::thread freer([&] {
        for (int i = 0; i < COUNT; ++i) {
            ACE_CDR::Long value = -1;
            std::memcpy(&value, made[i]->rd_ptr(), sizeof(value));
            if (value != i) ++wrong;
            ACE_Message_Block::release(made[i]);
        }
    });
    freer.join();
    EXPECT_EQ(0, wrong);
    for (int i = 0; i < COUNT; ++i) {
        ACE_OutputCDR out(size_t(64 + i % 3000), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, ZeroFilledAllocator::instance(),
                          RecyclingAllocator::instance(), RecyclingAllocator::instance());
        out.write_long(i);
        ACE_InputCDR in(out);
        ACE_CDR::Long back = -1;
        ASSERT_TRUE(in.read_long(back));
        ASSERT_EQ(i, back);
    }
}

// Pools of their own for the next test (sizes no other object has): 32
// blocks go between a thread and the shared list at once, and the list keeps
// at most 64.
typedef tranzo::RecyclingPool<200, 64> BurstPool;
typedef tranzo::RecyclingPool<232, 64> ExitPool;

template <class Pool>
std::vector<void*> takeBlocks(size_t count) {
    std::vector<void*> blocks(count);
    for (void*& block : blocks) {
        block = Pool::take();
        std::memset(block, 0x5a, 200);
    }
    return blocks;
}

// Blocks freed on one thread come back to another through the shared list
// in whole batches, none handed out twice: a burst's first two batches
// (the list's limit; the rest go to the heap, which may hand their addresses
// out again), and the uneven batch a thread leaves when it ends.
TEST(RecyclingAllocatorTest, PoolBlocksComeBackToAnotherThreadEachOnce) {
    {
        SCOPED_TRACE("a burst of 1000");
        const std::vector<void*> first = takeBlocks<BurstPool>(1000);
        const std::set<void*> freed(first.begin(), first.end());
        ASSERT_EQ(1000u, freed.size());
        std::thread([&] {
            for (void* block : first) BurstPool::give(block);
        }).join();
        const std::vector<void*> second = takeBlocks<BurstPool>(1000);
        EXPECT_EQ(1000u, std::set<void*>(second.begin(), second.end()).size());
        for (size_t i = 0; i < 64; ++i) EXPECT_EQ(1u, freed.count(second[i])) << "block " << i;
        for (void* block : second) BurstPool::give(block);
    }
    {
        SCOPED_TRACE("a thread's 40 left blocks");
        const std::vector<void*> first = takeBlocks<ExitPool>(40);
        const std::set<void*> freed(first.begin(), first.end());
        std::thread([&] {
            for (void* block : first) ExitPool::give(block);
        }).join();
        const std::vector<void*> second = takeBlocks<ExitPool>(41);
        EXPECT_EQ(freed, std::set<void*>(second.begin(), second.begin() + 40));
        EXPECT_EQ(0u, freed.count(second[40]));
        for (void* block : second) ExitPool::give(block);
    }
}

// A block made for each received message in recycled memory serves its
// holder as a plain block would: filled to its capacity, grown with its
// bytes kept and zeros behind them (its memory held an earlier message),
// cloned into an independent copy, kept by a duplicate after the first
// release, and released on another thread.
TEST(RecyclingAllocatorTest, ACombinedMessageBlockServesLikeAPlainOne) {
    for (size_t capacity : {size_t(0), size_t(1), size_t(1024), RecyclingAllocator::LARGEST_RECYCLED, size_t(70000)}) {
        for (int round = 0; round < 3; ++round) {
            ACE_Message_Block* block = newCombinedMessageBlock(capacity);
            ASSERT_NE(nullptr, block) << capacity;
            ASSERT_NE(nullptr, block->base()) << capacity;
            ASSERT_EQ(capacity, block->space()) << capacity;
            const std::string bytes(capacity, static_cast<char>('a' + round));
            ASSERT_EQ(0, block->copy(bytes.data(), capacity)) << capacity;

            ASSERT_EQ(0, block->size(capacity + 100)) << capacity;
            EXPECT_EQ(bytes, std::string(block->rd_ptr(), block->length())) << capacity;
            EXPECT_EQ(std::string(100, '\0'), std::string(block->wr_ptr(), 100)) << capacity;

            ACE_Message_Block* copy = block->clone();
            ASSERT_NE(nullptr, copy) << capacity;
            if (capacity > 0) block->rd_ptr()[0] = '#';
            EXPECT_EQ(bytes, std::string(copy->rd_ptr(), copy->length())) << capacity;

            ACE_Message_Block* kept = block->duplicate();
            block->release();
            std::thread other([&] {
                EXPECT_EQ(capacity, kept->length());
                kept->release();
                copy->release();
            });
            other.join();
        }
    }
}

// Holders on several threads take and drop references at once, on a
// combined block and on a copy of it that outlives it: no update is lost.
TEST(RecyclingAllocatorTest, ReferencesOfACombinedBlockAndItsCopiesAreCountedUnderALock) {
    ACE_Message_Block* block = newCombinedMessageBlock(64);
    ASSERT_NE(nullptr, block);
    ACE_Message_Block* copy = block->clone();
    ASSERT_NE(nullptr, copy);
    ACE_Data_Block* grown = copy->data_block()->clone_nocopy(0, 4096);
    ASSERT_NE(nullptr, grown);
    block->release();
    for (ACE_Data_Block* data : {copy->data_block(), grown}) {
        std::vector<std::thread> holders;
        for (int t = 0; t < 4; ++t)
            holders.emplace_back([data] {
                for (int i = 0; i < 50000; ++i) data->duplicate()->release();
            });
        for (auto& holder : holders) holder.join();
        EXPECT_EQ(1, data->reference_count());
    }
    grown->release();
    copy->release();
}

}  // namespace
