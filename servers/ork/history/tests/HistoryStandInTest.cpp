/*
 * Checks which querier createHistoryQuerier hands out: the built-in one, or the one an installed
 * maker returns. The built-in querier is run without settings: a largest-value query fails with an
 * error naming the table, while a record query succeeds with nothing found. An installed maker
 * stays in force until nullptr is set, so a test that installs one must remove it before it ends.
 */
#include "ErrorExpectations.h"
#include "Querier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(HistoryStandInTest, TheBuiltInQuerierFindsNoHistoryFile) {
    uint32_t largest = 5;
    Ref<IHistoryQuerier> querier(createHistoryQuerier("", Ref<IHistoryConfig>(), "SELECT * FROM session"));
    EXPECT_EQ(code(0x8f013886), querier->getMaxVorUInt("sessionId", largest));
    // The caller's 5 is overwritten with 0 although the call returns an error.
    EXPECT_EQ(0u, largest);
    EXPECT_EQ(std::vector<std::string>{"session"}, lastError().arguments);
}

// Finished sessions are read through the same querier: without history files
// there is no record, and the version stays unknown.
TEST(HistoryStandInTest, TheBuiltInQuerierReadsNoRecord) {
    Ref<IHistoryQuerier> querier(
        createHistoryQuerier("", Ref<IHistoryConfig>(), "SELECT * FROM session WHERE appName=\"a1\""));
    ACE_CString text;
    int32_t count = 0;
    EXPECT_EQ(0, querier->getNextQueryResults(10, text, count));
    EXPECT_EQ(0, count);
    EXPECT_EQ("", std::string(text.c_str()));
    EXPECT_EQ(0, querier->getProtocolVersion());
}

// An installed maker serves every query until it is taken away again.
TEST(HistoryStandInTest, AnInstalledMakerServesUntilRemoved) {
    std::vector<std::string> queries;
    setHistoryQuerierMaker([&](const Ref<IHistoryConfig>& settings, const ACE_CString& query) {
        queries.push_back(query.c_str());
        return new Querier(settings, "made");
    });
    Ref<IHistoryQuerier> made(createHistoryQuerier("", Ref<IHistoryConfig>(), "SELECT * FROM task"));
    // The maker holds a reference to the local queries, so it must not outlive this test.
    setHistoryQuerierMaker(nullptr);
    Ref<IHistoryQuerier> builtIn(createHistoryQuerier("", Ref<IHistoryConfig>(), "SELECT * FROM session"));
    EXPECT_EQ(std::vector<std::string>{"SELECT * FROM task"}, queries);
    uint32_t largest = 0;
    made->getMaxVorUInt("sessionId", largest);
    // The table name given by the maker comes back in the error, which shows which querier
    // answered.
    EXPECT_EQ(std::vector<std::string>{"made"}, lastError().arguments);
}

}  // namespace
