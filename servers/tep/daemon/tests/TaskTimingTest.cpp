#include "servers/tep/daemon/service/TaskTiming.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

TEST(TaskTimingTest, TextOfStartEndAndElapsed) {
    const int64_t most = std::numeric_limits<int64_t>::max();
    const int64_t least = std::numeric_limits<int64_t>::min();
    const uint64_t longest = std::numeric_limits<uint64_t>::max();
    const struct {
        int64_t start;
        int64_t end;
        uint64_t elapsed;
        std::string text;
    } cases[] = {
        // The end in the start's second repeats its digits, whatever their number.
        {1767064000, 1767064000, 532, "1767064000 1767064000 532"},
        {7, 7, 0, "7 7 0"},
        {-12, -12, 3, "-12 -12 3"},
        // Another second, also one of another length, is written on its own.
        {1767063999, 1767064000, 1000001, "1767063999 1767064000 1000001"},
        {9, 10, 5, "9 10 5"},
        {10, 9, 5, "10 9 5"},
        {0, -1, 0, "0 -1 0"},
        // The widest values fit.
        {least, least, longest, std::to_string(least) + " " + std::to_string(least) + " " + std::to_string(longest)},
        {least, most, longest, std::to_string(least) + " " + std::to_string(most) + " " + std::to_string(longest)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, tep::taskTimingText(c.start, c.end, c.elapsed).data()) << c.text;
}

}  // namespace
