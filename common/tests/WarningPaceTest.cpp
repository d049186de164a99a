#include "common/WarningPace.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::seconds;

TEST(WarningPaceTest, TheFirstWarningThenOneAPeriod) {
    WarningPace pace(seconds(60));
    const WarningPace::Clock::time_point start = WarningPace::Clock::now();
    struct Step {
        int at;  // seconds after the start
        bool due;
    };
    // Retries every second or so: told at 0, 60 and 125 only.
    for (const Step& step : {Step{0, true}, Step{1, false}, Step{59, false}, Step{60, true}, Step{61, false},
                             Step{119, false}, Step{125, true}, Step{184, false}}) {
        EXPECT_EQ(step.due, pace.due(start + seconds(step.at))) << step.at;
    }
}

}  // namespace
