// The record line of a history file, the record writer over a real file
// writer, and the time stamps of rolled files.
#include "servers/ork/history/CsvLogger.h"
#include "testing/ErrorExpectations.h"
#include "servers/ork/history/HistoryConfig.h"
#include "servers/ork/history/HistorySchema.h"
#include "base/KeloI18n.h"
#include "servers/ork/history/PerfLogger.h"
#include "testing/TempDir.h"
#include "servers/ork/history/TimeConverter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using testing_util::readFile;
using testing_util::TempDir;

const std::vector<ACE_CString>& columnsOf(const char* table) { return HistorySchema::instance()->getColumns(table, 3); }

// The delimiters of a line that lie outside its quoted values.
size_t bareDelimiters(const std::string& line, char delimiter) {
    size_t count = 0;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        if (!quoted && c == delimiter) ++count;
    }
    return count;
}

TEST(RecordLineTest, EveryColumnQuotedInSchemaOrder) {
    HistoryRecord record;
    for (const ACE_CString& column : columnsOf("task")) record[column] = column;
    record["comment"] = "a\"b,c\nd";
    record["x"] = "extra";
    record.erase("runHost");
    const std::string line = CsvLogger::lineOf(record, columnsOf("task"), ',').c_str();
    EXPECT_EQ("\"taskId\",\"sessionId\",\"appName\",\"state\",\"submitTime\",\"submitTimeUsec\",\"startTime\","
              "\"startTimeUsec\",\"endTime\",\"endTimeUsec\",\"\",\"inputMsgSize\",\"outputMsgSize\",\"siPid\","
              "\"rerunCount\",\"taskTag\",\"lastFailureReason\",\"a\"\"b,c\nd\"\n",
              line);
}

TEST(RecordLineTest, QuotesAndDelimiters) {
    const std::vector<ACE_CString> one{"comment"};
    EXPECT_EQ("\"\"\"\"\n", std::string(CsvLogger::lineOf({{"comment", "\""}}, one, ',').c_str()));
    EXPECT_EQ("\"\"\n", std::string(CsvLogger::lineOf({{"comment", ""}}, one, ',').c_str()));
    EXPECT_EQ("\"\"\n", std::string(CsvLogger::lineOf({}, one, ',').c_str()));
    const std::pair<const char*, size_t> tables[] = {{"session", 33}, {"task", 17}};
    for (const auto& table : tables) {
        SCOPED_TRACE(table.first);
        HistoryRecord record{{"comment", "x;y"}, {"sessionName", ";"}};
        const std::string line = CsvLogger::lineOf(record, columnsOf(table.first), ';').c_str();
        EXPECT_EQ(table.second, bareDelimiters(line, ';'));
        EXPECT_EQ(0u, bareDelimiters(line, ','));
    }
}

class RecordWriterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }
    Ref<IHistoryConfig> settings(const std::string& path) {
        Ref<IHistoryConfig> config(new HistoryConfig());
        config->setAttribute("path", path.c_str());
        config->setAttribute("delimiter", ";");
        config->setApplicationName("app");
        return config;
    }
    TempDir dir;
};

TEST_F(RecordWriterTest, WritesLinesBehindTheHeaderWithTheWritersDelimiter) {
    Ref<IHistoryLogger> writer(createHistoryLogger(""));
    ASSERT_EQ(0, writer->init(settings(dir.path() + "/h"), "task", {"taskId", "comment"}));
    ASSERT_EQ(0, writer->log({{"taskId", "1"}, {"comment", "c"}}));
    ASSERT_EQ(0, writer->sync());
    const std::string live = dir.file("h/app_task.kelodb");
    EXPECT_EQ(std::string(PerfLogger::HEADER) + "\"1\";\"c\"\n", readFile(live));
    struct stat status;
    ASSERT_EQ(0, ::stat(live.c_str(), &status));
    EXPECT_EQ(0600u, status.st_mode & 0777);
    ASSERT_EQ(0, writer->fini());
    EXPECT_EQ(PerfLogger::HEADER, readFile(live)) << "fini rolls the records over";
    EXPECT_EQ(0, writer->fini()) << "a second fini has nothing to do";
}

// A writer whose directory cannot be made fails each write with its live
// path, and a reset tries again, so a retry recovers once the folder can be made.
TEST_F(RecordWriterTest, AWriterWithoutFileRecoversOnReset) {
    const std::string blocked = dir.file("blocked");
    testing_util::writeFile(blocked, "a file where the folder should be");
    Ref<IHistoryLogger> writer(createHistoryLogger(""));
    EXPECT_GT(0, writer->init(settings(blocked + "/h"), "session", {"sessionId"}));
    delete vor::takeLastError();
    const std::string live = blocked + "/h/app_session.kelodb";
    EXPECT_EQ(code(0x8f013884), writer->log({{"sessionId", "1"}}));
    EXPECT_EQ(std::vector<std::string>{live}, lastError().arguments);
    EXPECT_EQ(code(0x8f013884), writer->sync());
    EXPECT_EQ(std::vector<std::string>{live}, lastError().arguments);
    EXPECT_GT(0, writer->reset()) << "the folder still cannot be made";
    delete vor::takeLastError();
    ASSERT_EQ(0, ::unlink(blocked.c_str()));
    ASSERT_EQ(0, writer->reset());
    ASSERT_EQ(0, writer->log({{"sessionId", "1"}}));
    EXPECT_EQ(std::string(PerfLogger::HEADER) + "\"1\"\n", readFile(live));
    EXPECT_EQ(0, writer->fini());
}

// ---- time stamps of rolled files ----

TEST(TimeStampTest, WrittenAndReadBack) {
    std::tm written{};
    written.tm_year = 108;
    written.tm_mon = 1;
    written.tm_mday = 8;
    written.tm_min = 5;
    written.tm_sec = 37;
    EXPECT_EQ("2008_2_8_0_5_37_0", std::string(TimeConverter::toString(written).c_str()));
    for (const char* text : {"2008_2_8_0_5_37_0", "2008__2_8_0_5_37_0", "2008_2_8_0_5_37"}) {
        SCOPED_TRACE(text);
        std::tm read{};
        TimeConverter::fromString(text, read);
        EXPECT_EQ(108, read.tm_year);
        EXPECT_EQ(1, read.tm_mon);
        EXPECT_EQ(8, read.tm_mday);
        EXPECT_EQ(0, read.tm_hour);
        EXPECT_EQ(5, read.tm_min);
        EXPECT_EQ(37, read.tm_sec);
        EXPECT_EQ(0, read.tm_isdst);
    }
}

TEST(TimeStampTest, ZeroYearOrMonthFailsWithTheWholeText) {
    for (const char* text : {"0_1_1_0_0_0_0", "2008_0_1_0_0_0_0", ""}) {
        SCOPED_TRACE(text);
        std::tm read{};
        const RaisedError raised = raisedBy([&] { TimeConverter::fromString(text, read); });
        EXPECT_EQ(code(0x8f013881), raised.code);
        EXPECT_EQ(std::vector<std::string>{text}, raised.arguments);
    }
}

}  // namespace
