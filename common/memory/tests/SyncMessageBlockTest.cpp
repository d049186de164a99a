/*
 * Exercises message blocks whose data block carries a lock of its own, built without memory, with
 * a size, or over memory the caller keeps. Blocks are made with new and given up through
 * release(), which drops one reference to the data block; the buffer goes back with the last one.
 * Tests that watch or refuse allocations declare the allocator first and the scope second, so the
 * scope's destructor restores the previous allocator while the local one still exists. They also
 * release their last block before either goes out of scope.
 */
#include "common/memory/SyncVorMessageBlock.h"
#include "common/memory/VorACE_Allocator.h"
#include "common/memory/VorPrivate_Allocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// Installs an allocator in the private slot for one test and puts the previous one back.
class PrivateAllocatorScope {
public:
    explicit PrivateAllocatorScope(ACE_Allocator* allocator) : previous_(VorPrivate_Allocator::instance(allocator)) {}
    ~PrivateAllocatorScope() { VorPrivate_Allocator::instance(previous_); }

private:
    // Not owned; kept just so that the destructor can reinstall it.
    ACE_Allocator* previous_;
};

// An allocator that refuses every request.
class RefusingAllocator : public ACE_New_Allocator {
public:
    // Both calloc forms are overridden as well, so a zeroed request cannot slip through to the
    // base class and succeed.
    void* malloc(size_t) override { return nullptr; }
    void* calloc(size_t, char) override { return nullptr; }
    void* calloc(size_t, size_t, char) override { return nullptr; }
};

ACE_Lock* lockOf(const ACE_Message_Block* block) { return block->data_block()->locking_strategy(); }

TEST(SyncVorMessageBlockTest, EveryFormHasItsOwnLock) {
    SyncVorMessageBlock* empty = new SyncVorMessageBlock();
    SyncVorMessageBlock* sized = new SyncVorMessageBlock(size_t(64));
    char memory[8] = "caller";
    SyncVorMessageBlock* over = new SyncVorMessageBlock(memory, sizeof memory);
    for (ACE_Message_Block* block : {static_cast<ACE_Message_Block*>(empty), static_cast<ACE_Message_Block*>(sized),
                                     static_cast<ACE_Message_Block*>(over)}) {
        EXPECT_NE(nullptr, dynamic_cast<SyncVorDataBlock*>(block->data_block()));
        EXPECT_NE(nullptr, lockOf(block));
    }
    // Both blocks are still alive here, so different addresses do mean different locks.
    EXPECT_NE(lockOf(empty), lockOf(sized));
    EXPECT_EQ(0u, empty->capacity());
    EXPECT_EQ(64u, sized->capacity());
    empty->release();
    sized->release();
    over->release();
}

TEST(SyncVorMessageBlockTest, BlockOverCallerMemoryNeverFreesIt) {
    char memory[6] = "hello";  // on the stack: freeing it would abort the test
    SyncVorMessageBlock* block = new SyncVorMessageBlock(memory, sizeof memory);
    // Moves the write pointer past all 6 bytes, terminator included; the read pointer stays at the
    // start of memory.
    block->wr_ptr(sizeof memory);
    ACE_Message_Block* copy = block->duplicate();
    // Two references exist, so this leaves one, and the copy must still read the text.
    block->release();
    EXPECT_STREQ("hello", copy->rd_ptr());
    copy->release();
    EXPECT_STREQ("hello", memory);
}

TEST(SyncVorMessageBlockTest, SizedBlockComesFromThePrivateAllocator) {
    VorACE_Allocator daemonAllocator(false, true);
    PrivateAllocatorScope scope(&daemonAllocator);
    SyncVorMessageBlock* block = new SyncVorMessageBlock(size_t(600000));
    // The count equals the request exactly and falls to 0 after release, so the buffer was both
    // taken from and returned to this allocator.
    EXPECT_EQ(600000u, daemonAllocator.getLargeBlockBytes());
    block->release();
    EXPECT_EQ(0u, daemonAllocator.getLargeBlockBytes());
}

TEST(SyncVorMessageBlockTest, RefusedAllocationGivesCapacityZero) {
    RefusingAllocator refusing;
    PrivateAllocatorScope scope(&refusing);
    SyncVorMessageBlock* block = new SyncVorMessageBlock(size_t(100));
    // The block object itself comes from new and exists even though its buffer was refused; it
    // still has to be released.
    EXPECT_EQ(0u, block->capacity());
    block->release();
}

// A copy must not share the original's lock: the lock dies with the original.
TEST(SyncVorMessageBlockTest, CloneOutlivesTheOriginal) {
    SyncVorMessageBlock* original = new SyncVorMessageBlock(size_t(16));
    // 8 bytes are the 7 letters and the terminator, which the string comparison below relies on.
    original->copy("payload", 8);
    ACE_Message_Block* clone = original->clone();
    ASSERT_NE(nullptr, clone);
    // Has to be compared before the original is released, while both locks exist.
    EXPECT_NE(lockOf(original), lockOf(clone));
    EXPECT_NE(nullptr, dynamic_cast<SyncVorDataBlock*>(clone->data_block()));
    original->release();
    // Changes the reference count after the original is gone, so it would touch a dead lock if the
    // clone had borrowed one.
    ACE_Message_Block* shared = clone->duplicate();
    clone->release();
    EXPECT_STREQ("payload", shared->rd_ptr());
    shared->release();
}

TEST(SyncVorMessageBlockTest, DuplicatesReleasedOnManyThreads) {
    VorACE_Allocator daemonAllocator(false, true);
    PrivateAllocatorScope scope(&daemonAllocator);
    // Exactly the threshold, the smallest size expected to be counted as a large block.
    SyncVorMessageBlock* block = new SyncVorMessageBlock(size_t(VorACE_Allocator::LARGE_BLOCK_THRESHOLD));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Taken on the main thread before the worker starts, so each worker owns a reference and
        // the data block cannot vanish under it.
        ACE_Message_Block* mine = block->duplicate();
        threads.emplace_back([mine] {
            for (int i = 0; i < 2000; ++i) mine->duplicate()->release();
            mine->release();
        });
    }
    for (auto& thread : threads) thread.join();
    // The workers' 8000 duplicate and release pairs must cancel out: with one reference left the
    // buffer is still held.
    EXPECT_EQ(size_t(VorACE_Allocator::LARGE_BLOCK_THRESHOLD), daemonAllocator.getLargeBlockBytes());
    block->release();
    EXPECT_EQ(0u, daemonAllocator.getLargeBlockBytes());
}

}  // namespace
