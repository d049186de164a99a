/*
 * Runs kelo::TaskIdRanges side by side with std::set, first over a table of short sequences with
 * known answers, then over some twenty thousand shuffled ids. Each step does the same insertion or
 * removal on both and compares the answers, and at the end the full contents must agree. The
 * number of runs is checked as well, because a std::set cannot show whether consecutive ids were
 * joined.
 */
#include "SDK/base/sessions/TaskIdRanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace {

// One step of a sequence: an id added or removed, and what the set answers.
struct Step {
    bool add;
    uint32_t id;
    // True when the step alters the set: false for adding an id already held or removing one that
    // is missing.
    bool changed;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    size_t runs;  // at the end
};

TEST(TaskIdRangesTest, AnswersAsASetAndKeepsConsecutiveIdsInOneRun) {
    // The top of the id range. Once 0 and MAX are both held, a neighbour reached by MAX + 1 or 0 -
    // 1 would wrap onto the other end; after 0 is removed, MAX - 1 and MAX must be left as one
    // run.
    const uint32_t MAX = UINT32_MAX;
    const std::vector<Case> cases = {
        {"in order", {{true, 1, true}, {true, 2, true}, {true, 3, true}}, 1},
        {"a repeat is refused", {{true, 5, true}, {true, 5, false}, {true, 6, true}, {true, 5, false}}, 1},
        {"backwards", {{true, 3, true}, {true, 2, true}, {true, 1, true}}, 1},
        {"a gap left open", {{true, 1, true}, {true, 3, true}, {true, 3, false}, {true, 1, false}}, 2},
        {"a gap closed joins two runs", {{true, 1, true}, {true, 3, true}, {true, 2, true}}, 1},
        {"removal of a missing id", {{true, 4, true}, {false, 5, false}, {false, 3, false}, {false, 4, true}}, 0},
        {"removal splits a run", {{true, 1, true}, {true, 2, true}, {true, 3, true}, {false, 2, true}, {false, 2, false}}, 2},
        {"a removed id comes again", {{true, 1, true}, {true, 2, true}, {true, 3, true}, {false, 2, true}, {true, 2, true}}, 1},
        {"removal at a run's ends",
         {{true, 1, true}, {true, 2, true}, {true, 3, true}, {false, 1, true}, {false, 3, true}, {true, 1, true}},
         1},
        {"the ends of the id range", {{true, 0, true}, {true, MAX, true}, {true, MAX - 1, true}, {false, 0, true}}, 1},
    };
    for (const Case& c : cases) {
        kelo::TaskIdRanges ids;
        std::set<uint32_t> expected;
        for (const Step& step : c.steps) {
            const bool changed = step.add ? ids.insert(step.id) : ids.erase(step.id) == 1;
            EXPECT_EQ(step.changed, changed) << c.name << ": " << (step.add ? "adding " : "removing ") << step.id;
            if (step.add)
                expected.insert(step.id);
            else
                expected.erase(step.id);
        }
        EXPECT_EQ(std::vector<uint32_t>(expected.begin(), expected.end()), ids.ids()) << c.name;
        for (uint32_t id : {0u, 1u, 2u, 3u, 4u, 5u, 6u, MAX - 1, MAX})
            EXPECT_EQ(expected.count(id) == 1, ids.contains(id)) << c.name << ": " << id;
        // Storing each id in a run of its own would pass the checks above; this count is what
        // demands joining. Adding 1, 3, then 2 must end in one run.
        EXPECT_EQ(c.runs, ids.runs()) << c.name;
    }
}

// Ids that come out of order from many instances, now and then one again,
// some removed again, against the standard set; only the removals leave gaps.
TEST(TaskIdRangesTest, MatchesAnOrderedSetOverShuffledArrivalsAndRemovals) {
    // The fixed seed makes the generator give the same numbers in each run, so a failure can be
    // repeated.
    std::mt19937 random(135);
    kelo::TaskIdRanges ids;
    std::set<uint32_t> expected;
    size_t removals = 0;
    for (uint32_t next = 100; next < 20000; next += 16) {
        std::vector<uint32_t> batch;
        for (uint32_t id = next; id < next + 16; ++id) batch.push_back(id);
        std::shuffle(batch.begin(), batch.end(), random);
        for (uint32_t id : batch) {
            ASSERT_EQ(expected.insert(id).second, ids.insert(id)) << id;
            // The first id is 100 and at most 39 is taken off, so the lowest result is 61 and the
            // unsigned subtraction cannot wrap.
            const uint32_t again = id - random() % 40;
            if (random() % 8 == 0) {
                ASSERT_EQ(expected.insert(again).second, ids.insert(again)) << again;
            }
            const uint32_t removed = id - random() % 30;
            if (random() % 50 == 0) {
                const size_t erased = expected.erase(removed);
                // Adds 0 when the id was not held, so the sum counts real removals.
                removals += erased;
                ASSERT_EQ(erased, ids.erase(removed)) << removed;
                ASSERT_EQ(0u, ids.erase(removed)) << removed;
            }
        }
    }
    // The last batch starts at 19988 and ends at 20003, so this sweep also asks for ids beyond the
    // largest one added.
    for (uint32_t id = 0; id < 20100; ++id) ASSERT_EQ(expected.count(id) == 1, ids.contains(id)) << id;
    EXPECT_EQ(std::vector<uint32_t>(expected.begin(), expected.end()), ids.ids());
    EXPECT_LE(ids.runs(), removals + 1);
}

}  // namespace
