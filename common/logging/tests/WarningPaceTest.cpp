#include "common/logging/WarningPace.h"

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

// A full disk's write error retried, another error between: each line once,
// then once a minute with how many were held back.
TEST(RepeatPaceTest, AnUnchangedLineOnceThenOneAPeriodWithItsCount) {
    RepeatPace pace(seconds(60));
    const RepeatPace::Clock::time_point start = RepeatPace::Clock::now();
    struct Step {
        int at;  // seconds after the start
        const char* line;
        std::string logged;
    };
    const Step steps[] = {
        {0, "disk full", "disk full"},
        {1, "disk full", ""},
        {2, "other", "other"},
        {59, "disk full", ""},
        {60, "disk full", "disk full (2 more times since it was last logged)"},
        {61, "disk full", ""},
        // Not seen for a period: a line starts afresh.
        {62, "other", "other"},
        {120, "disk full", "disk full (1 more time since it was last logged)"},
        {180, "disk full", "disk full"},
        {181, "disk full", ""},
        {300, "disk full", "disk full"},
    };
    for (const Step& step : steps) EXPECT_EQ(step.logged, pace.next(step.line, start + seconds(step.at))) << step.at;
}

}  // namespace
