// The two memory providers: their computations on given figures, their
// readings of the kernel's files, and live readings in a child whose
// address-space limit the test sets.
#include "servers/ork/boundary/AvailableMemory.h"
#include "servers/ork/boundary/AvailableVirtualAddressSpace.h"
#include "servers/ork/boundary/tests/BoundaryTestDoubles.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>

namespace {

using boundary_test::inChild;
using boundaryManager::AvailableMemory;
using boundaryManager::AvailableVirtualAddressSpace;

// Tests each provider in three stages: its arithmetic on given figures, its parsing of small files
// written to a temporary directory, and a live reading of the running system. The first two are
// static functions and give exact results, while live readings are compared with a tolerance
// because the system moves between two measurements. The address-space reading depends on a
// process-wide limit, so that test runs in a forked child and reports through its exit status.
const double MB = 1024.0 * 1024.0;
const double GB = 1024.0 * MB;

TEST(AvailableMemoryTest, TheValueIsTheWholePercentageNotInUse) {
    // The arguments are total and available: 3145728 less 786432 is 2359296 in use, 75 percent. A
    // total of 0 must not be divided by, and more available than total counts as no load instead
    // of wrapping below zero.
    EXPECT_EQ(75u, AvailableMemory::memoryLoad(3 * 1024 * 1024, 768 * 1024));
    EXPECT_EQ(0u, AvailableMemory::memoryLoad(0, 0));
    EXPECT_EQ(0u, AvailableMemory::memoryLoad(100, 200));

    testing_util::TempDir dir;
    const std::string path = dir.file("meminfo");
    uint32_t load = 0;
    // MemFree is there to be passed over; taken as the available figure, its 10 kB would give a
    // load of nearly 100.
    testing_util::writeFile(path, "MemTotal:        3145728 kB\nMemFree:   10 kB\nMemAvailable:     786432 kB\n");
    ASSERT_TRUE(AvailableMemory::readMemoryLoad(path, load));
    EXPECT_EQ(75u, load);
    // Blanks before a key, and a key without a number, which does not count.
    testing_util::writeFile(path, "  MemTotal: 3145728 kB\nMemAvailable: none\nMemAvailable:x 1\n"
                                  "MemAvailable:     786432 kB\nMemTotalX: 1 kB\n");
    // Reset so that the 75 must come from this file and not from the one before. The unusable
    // MemAvailable lines are skipped until a proper one follows, and MemTotalX does not pass for
    // MemTotal.
    load = 0;
    ASSERT_TRUE(AvailableMemory::readMemoryLoad(path, load));
    EXPECT_EQ(75u, load);
    testing_util::writeFile(path, "MemTotal:        3145728 kB\nMemAvailable: none\n");
    // Both figures are required: an available figure without a number, a missing one and a missing
    // file all answer false.
    EXPECT_FALSE(AvailableMemory::readMemoryLoad(path, load));
    testing_util::writeFile(path, "MemTotal:        3145728 kB\n");
    EXPECT_FALSE(AvailableMemory::readMemoryLoad(path, load));
    EXPECT_FALSE(AvailableMemory::readMemoryLoad(dir.file("none"), load));
}

TEST(AvailableMemoryTest, TheLiveReadingMatchesTheKernelsSummary) {
    Ref<AvailableMemory> provider(new AvailableMemory());
    double value = -1;
    ASSERT_EQ(0, provider->collectData(nullptr, &value));
    uint32_t load = 0;
    ASSERT_TRUE(AvailableMemory::readMemoryLoad("/proc/meminfo", load));
    // The provider reports what is not in use, the complement of the load. The two readings are
    // taken moments apart, so one point of difference is allowed.
    EXPECT_NEAR(100.0 - load, value, 1.0);
}

TEST(AvailableVirtualAddressSpaceTest, TheShareFollowsTheFiguresAndStaysWithin0And100) {
    struct Case {
        double committed, reserved, largeBlocks, heapReserve;
        double expected;
    };
    // With a space of 2 GB the first row leaves 1 GB of 2, or 50. A heap reserve comes off both
    // the free part and the whole: (2 GB - 1 GB - 512 MB) / (2 GB - 512 MB) is 512 / 1536, or
    // 33.3. A heap reserve of 2 GB would make that divisor 0, and 3 GB would make it negative.
    const Case cases[] = {
        {1 * GB, 256 * MB, 0, 0, 50},
        {1 * GB, 256 * MB, 0, 512 * MB, 100.0 / 3},
        {1 * GB, 896 * MB, 256 * MB, 0, 100.0 / 3},
        // A reserve for large messages as large as the space leaves nothing.
        {1 * GB, 256 * MB, 0, 2 * GB, 0},
        {1 * GB, 256 * MB, 0, 3 * GB, 0},
        // More mapped than the space holds.
        {1.5 * GB, 1 * GB, 0, 0, 0},
        {3 * GB, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected,
                    AvailableVirtualAddressSpace::availableShare(c.committed, c.reserved, c.largeBlocks,
                                                                 c.heapReserve, 2 * GB),
                    0.01)
            << c.committed << " " << c.reserved << " " << c.largeBlocks << " " << c.heapReserve;
    // Whatever the figures, the share is a percentage.
    const double figures[] = {0, 0.25 * GB, 1 * GB, 2 * GB, 5 * GB, 64 * GB};
    for (double committed : figures)
        for (double reserved : figures)
            for (double largeBlocks : figures)
                for (double heapReserve : figures) {
                    const double value = AvailableVirtualAddressSpace::availableShare(committed, reserved, largeBlocks,
                                                                                      heapReserve, 2 * GB);
                    // Written as two comparisons that must both hold, so a NaN from dividing zero
                    // by zero fails as well.
                    EXPECT_TRUE(value >= 0 && value <= 100)
                        << value << " of " << committed << " " << reserved << " " << largeBlocks << " " << heapReserve;
                }
}

TEST(AvailableVirtualAddressSpaceTest, TheReserveForLargeMessagesIsANumberOrNothing) {
    EXPECT_EQ(0u, AvailableVirtualAddressSpace::heapReserve(nullptr));
    EXPECT_EQ(0u, AvailableVirtualAddressSpace::heapReserve("abc"));
    // A negative number counts as none; read as unsigned it would turn into a huge reserve.
    EXPECT_EQ(0u, AvailableVirtualAddressSpace::heapReserve("-5"));
    EXPECT_EQ(536870912u, AvailableVirtualAddressSpace::heapReserve("536870912"));
}

TEST(AvailableVirtualAddressSpaceTest, MappingsWithoutAccessAreReservationsAndNothingAboveTheTopCounts) {
    testing_util::TempDir dir;
    const std::string path = dir.file("maps");
    // Every region but two spans 1 MB. The stack spans 2 MB across the top at 1 << 47 and counts
    // for the 1 MB below it, and the last region lies wholly above. Just ---p and ---s in their
    // usual place are reservations; the ---pp entry and the one after extra blanks count as
    // committed, which makes five and two.
    testing_util::writeFile(path,
                            "00400000-00500000 r-xp 00000000 08:01 1 /bin/x\n"
                            "00600000-00700000 rw-p 00000000 00:00 0 [heap]\n"
                            "7f0000000000-7f0000100000 ---p 00000000 00:00 0\n"
                            "7f0000100000-7f0000200000 ---s 00000000 00:00 0\n"
                            "7f0000200000-7f0000300000 ---pp 00000000 00:00 0\n"
                            "7f0000300000-7f0000400000   ---p\n"
                            "7ffffff00000-800000100000 rw-p 00000000 00:00 0 [stack]\n"
                            "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0 [vsyscall]\n");
    uint64_t committed = 0, reserved = 0;
    ASSERT_TRUE(AvailableVirtualAddressSpace::walkRegions(path, 1ULL << 47, committed, reserved));
    EXPECT_EQ(0x100000u + 0x100000u + 0x100000u + 0x100000u + 0x100000u, committed);
    EXPECT_EQ(0x100000u + 0x100000u, reserved);
    EXPECT_FALSE(AvailableVirtualAddressSpace::walkRegions(dir.file("none"), 1ULL << 47, committed, reserved));
}

// In a child whose limit is its size plus 512 MB: a usable 128 MB mapping
// lowers the reading by its share of the limit, a reservation does not.
TEST(AvailableVirtualAddressSpaceTest, UsableMappingsLowerTheLiveReadingAndReservationsDoNot) {
    const int status = inChild([] {
        // Cleared so that a value inherited from the environment of the test run cannot shift the
        // readings.
        unsetenv("VOR_HEAP_MMAP_MAX");
        uint64_t committed = 0, reserved = 0;
        if (!AvailableVirtualAddressSpace::walkRegions("/proc/self/maps", 1ULL << 47, committed, reserved)) return 10;
        struct rlimit limit {};
        getrlimit(RLIMIT_AS, &limit);
        // The 512 MB of headroom has to hold both 128 MB mappings made below, since the
        // reservation counts against the limit as well.
        limit.rlim_cur = committed + reserved + (512ULL << 20);
        if (setrlimit(RLIMIT_AS, &limit) != 0) return 11;
        if (AvailableVirtualAddressSpace::usableAddressSpace() != limit.rlim_cur) return 12;
        const double total = static_cast<double>(limit.rlim_cur);
        Ref<AvailableVirtualAddressSpace> provider(new AvailableVirtualAddressSpace());
        double before = 0, afterUsable = 0, afterReserved = 0;
        if (provider->collectData(nullptr, &before) != 0) return 13;
        const size_t size = 128u << 20;
        // The pages are never touched, so the drop must come from the mapping's access rights and
        // not from memory in use. It stays mapped, and the later reading is compared with it in
        // place.
        if (mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0) ==
            MAP_FAILED)
            return 14;
        if (provider->collectData(nullptr, &afterUsable) != 0) return 15;
        // The drop is measured in points of the whole limit: with a limit of 1 GB, for example,
        // 128 MB would be 12.5 points.
        if (std::fabs((before - afterUsable) - size / total * 100) > 1) return 16;
        if (mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0) == MAP_FAILED)
            return 17;
        if (provider->collectData(nullptr, &afterReserved) != 0) return 18;
        if (std::fabs(afterUsable - afterReserved) > 1) return 19;
        return 0;
    });
    EXPECT_EQ(0, status);
}

}  // namespace
