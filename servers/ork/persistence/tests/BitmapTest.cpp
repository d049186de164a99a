#include "servers/ork/persistence/Bitmap.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

typedef std::vector<uint32_t> Blocks;

Blocks allocate(Bitmap& map, uint32_t n) {
    Blocks blocks;
    map.allocateBlock_n(n, blocks);
    return blocks;
}

Blocks range(uint32_t from, uint32_t to) {
    Blocks blocks;
    for (uint32_t block = from; block <= to; ++block) blocks.push_back(block);
    return blocks;
}

TEST(BitmapTest, HandsOutTheLowestFreeBlocks) {
    struct Step {
        enum Kind { ALLOCATE, FREE, MARK } kind;
        uint32_t count;  // blocks to allocate, or the block to free or mark
        Blocks expected; // what an allocation yields
    };
    struct Case {
        const char* what;
        uint32_t total;
        std::vector<Step> steps;
        uint32_t allocatedAtEnd;
    };
    const Case cases[] = {
        {"3 then 2", 100, {{Step::ALLOCATE, 3, {0, 1, 2}}, {Step::ALLOCATE, 2, {3, 4}}}, 5},
        {"a freed block is found again", 100,
         {{Step::ALLOCATE, 10, range(0, 9)}, {Step::FREE, 4, {}}, {Step::ALLOCATE, 2, {4, 10}}}, 11},
        {"65 blocks: two units, never block 65", 65,
         {{Step::ALLOCATE, 64, range(0, 63)}, {Step::ALLOCATE, 2, {64}}, {Step::ALLOCATE, 1, {}}}, 65},
        {"64 blocks: one unit of 64", 64, {{Step::ALLOCATE, 70, range(0, 63)}}, 64},
        {"more than is free: what is free at or above the search index", 10,
         {{Step::ALLOCATE, 4, range(0, 3)}, {Step::FREE, 1, {}}, {Step::ALLOCATE, 20, {1, 4, 5, 6, 7, 8, 9}}}, 10},
        {"full: nothing", 5, {{Step::ALLOCATE, 5, range(0, 4)}, {Step::ALLOCATE, 1, {}}}, 5},
        {"freeing a free block and marking a marked one change nothing", 200,
         {{Step::FREE, 7, {}}, {Step::MARK, 130, {}}, {Step::MARK, 130, {}}, {Step::ALLOCATE, 1, {0}}}, 2},
        {"recovery marks without moving the search index", 200,
         {{Step::MARK, 0, {}}, {Step::MARK, 2, {}}, {Step::ALLOCATE, 2, {1, 3}}}, 4},
        {"the search runs across full units", 300,
         {{Step::ALLOCATE, 256, range(0, 255)}, {Step::FREE, 70, {}}, {Step::FREE, 200, {}},
          {Step::ALLOCATE, 3, {70, 200, 256}}}, 257},
    };
    for (const Case& c : cases) {
        Bitmap map(c.total);
        for (const Step& step : c.steps) {
            if (step.kind == Step::ALLOCATE)
                EXPECT_EQ(step.expected, allocate(map, step.count)) << c.what;
            else if (step.kind == Step::FREE)
                map.deallocateBlock(step.count);
            else
                map.recoveryAllocate(step.count);
        }
        EXPECT_EQ(c.allocatedAtEnd, map.getBlocksAllocated()) << c.what;
        EXPECT_EQ(c.total - c.allocatedAtEnd, map.getBlocksAvailable()) << c.what;
    }
}

TEST(BitmapTest, ReportsAndFreesEachBlock) {
    Bitmap map(130);
    allocate(map, 3);
    map.recoveryAllocate(129);
    EXPECT_TRUE(map.getAllocationStatus(1));
    EXPECT_TRUE(map.getAllocationStatus(129));
    EXPECT_FALSE(map.getAllocationStatus(3));
    map.deallocateBlock_n({0, 129, 50});
    EXPECT_FALSE(map.getAllocationStatus(0));
    EXPECT_FALSE(map.getAllocationStatus(129));
    EXPECT_EQ(2u, map.getBlocksAllocated());
    EXPECT_THROW(map.getAllocationStatus(192), std::out_of_range);
    EXPECT_THROW(map.recoveryAllocate(200), std::out_of_range);
}

}  // namespace
