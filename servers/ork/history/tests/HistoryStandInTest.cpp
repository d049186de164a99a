#include "ErrorExpectations.h"
#include "HistoryManager.h"
#include "Querier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A row source of one table that writes a one-column row.
class RowSource : public IHistoricable {
public:
    RowSource(const char* table, const char* value) : table_(table), value_(value) {}
    int32_t onLogHistory(const Ref<IHistoryLogger>& logger) override {
        return logger->log(HistoryRecord{{"sessionId", value_}});
    }
    int32_t getHistoryTableName(ACE_CString& tableName) override {
        tableName = table_;
        return 0;
    }

private:
    ACE_CString table_;
    ACE_CString value_;
};

class RecordingLogger : public IHistoryLogger {
public:
    int32_t log(const HistoryRecord& record) override {
        rows.push_back(record.at("sessionId").c_str());
        return 0;
    }
    std::vector<std::string> rows;
};

TEST(HistoryStandInTest, EachRowReachesTheLoggerOfItsTable) {
    HistoryManager manager;
    Ref<RecordingLogger> sessions(new RecordingLogger());
    manager.setLogger("session", sessions.get());
    EXPECT_EQ(0, manager.queueRequest(new RowSource("session", "7"), true));
    EXPECT_EQ(0, manager.queueRequest(new RowSource("task", "8"), true)) << "a table without a logger drops its rows";
    EXPECT_EQ(0, manager.queueRequest(new RowSource("session", "9"), false));
    EXPECT_EQ((std::vector<std::string>{"7", "9"}), sessions->rows);
}

TEST(HistoryStandInTest, TheBuiltInQuerierFindsNoHistoryFile) {
    uint32_t largest = 5;
    Ref<IHistoryQuerier> querier(createHistoryQuerier("", Ref<IHistoryConfig>(), "SELECT * FROM session"));
    EXPECT_EQ(code(0x8f013886), querier->getMaxVorUInt("sessionId", largest));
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
    setHistoryQuerierMaker(nullptr);
    Ref<IHistoryQuerier> builtIn(createHistoryQuerier("", Ref<IHistoryConfig>(), "SELECT * FROM session"));
    EXPECT_EQ(std::vector<std::string>{"SELECT * FROM task"}, queries);
    uint32_t largest = 0;
    made->getMaxVorUInt("sessionId", largest);
    EXPECT_EQ(std::vector<std::string>{"made"}, lastError().arguments);
}

}  // namespace
