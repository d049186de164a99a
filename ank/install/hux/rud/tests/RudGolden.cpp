// The shared checks over every golden row.
#include "ank/install/hux/rud/tests/RudGolden.h"

namespace rud_test {

std::vector<Golden>& goldenTable() {
    static std::vector<Golden> table;
    return table;
}

namespace {

TEST(RudGolden, EveryRecordEncodesToItsExactWordsAndDecodesBack) {
    ASSERT_FALSE(goldenTable().empty());
    for (const Golden& row : goldenTable()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(words(row.encode()), row.words);
        EXPECT_EQ(row.decode(bytes(row.words)), 1);
    }
}

TEST(RudGolden, EveryCutMessageFailsAndHandsBackNothing) {
    for (const Golden& row : goldenTable()) {
        const std::string data = bytes(row.words);
        for (size_t length = 0; length < data.size(); ++length)
            EXPECT_EQ(row.decode(data.substr(0, length)), 0) << row.name << " cut at " << length;
    }
}

TEST(RudGolden, EveryRecordEncodesWithinItsSizeEstimate) {
    for (const Golden& row : goldenTable())
        EXPECT_LE(row.encode().size(), static_cast<size_t>(row.estimate())) << row.name;
}

}  // namespace
}  // namespace rud_test
