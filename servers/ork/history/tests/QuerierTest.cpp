// History queries over files of a fresh folder, written by the real record
// writer where the case allows and byte for byte where it needs lines the
// writer does not make (older versions, torn lines).
#include "servers/ork/history/CsvLogger.h"
#include "testing/ErrorExpectations.h"
#include "servers/ork/history/HistoryConfig.h"
#include "servers/ork/history/HistorySchema.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/ork/history/PerfLogger.h"
#include "servers/ork/history/Querier.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using testing_util::LogCollector;
using testing_util::TempDir;
using testing_util::writeFile;

const char* const QUERIER_LOG = "DataHistory.HistoryQuerier.Querier";

// The line the writer makes of a row in the table's columns of that version.
std::string lineOf(const char* table, const HistoryRecord& record, int version = 3) {
    // The text ends with its line feed, so the tests can join several lines and put
    // PerfLogger::HEADER in front. Version 3 is the default because it is the layout the current
    // writer uses.
    return CsvLogger::lineOf(record, HistorySchema::instance()->getColumns(table, version), ',').c_str();
}

// The smallest row the tests need: an id to recognise it by and the application "x", which the
// usual filter selects.
HistoryRecord session(uint32_t id) { return {{"sessionId", std::to_string(id).c_str()}, {"appName", "x"}}; }

class QuerierTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }
    // The application name is the first part of the file names, so "x" has to match the
    // x_session.kelodb and x_task.kelodb that tests write by hand. The folder is made here, before
    // any test writes into it.
    void SetUp() override {
        settings = new HistoryConfig();
        settings->setAttribute("path", folder.c_str());
        settings->setApplicationName("x");
        ::mkdir(folder.c_str(), 0700);
    }
    // Writes the rows into the table's live file with the real writer (kept
    // open until the test ends, so the file stays live).
    void write(const char* table, const std::vector<HistoryRecord>& rows) {
        Ref<IHistoryLogger> writer(createHistoryLogger(""));
        ASSERT_EQ(0, writer->init(settings, table, HistorySchema::instance()->getColumns(table, 3)));
        for (const HistoryRecord& row : rows) ASSERT_EQ(0, writer->log(row));
        // Brings the rows to the file while the writer stays open, as the querier reads the file
        // and not the writer.
        ASSERT_EQ(0, writer->sync());
        writers.push_back(writer);
    }
    void writeBytes(const std::string& name, const std::string& content) { writeFile(folder + "/" + name, content); }
    // Goes through createHistoryQuerier like any caller, so a maker installed by a test takes
    // effect here as well.
    Ref<IHistoryQuerier> query(const std::string& text) {
        return Ref<IHistoryQuerier>(createHistoryQuerier("", settings, text.c_str()));
    }
    // The items of every matching record left, with the count checked.
    std::string results(IHistoryQuerier& querier, int32_t expectedCount) {
        ACE_CString text;
        // Starts at -1, so a querier that leaves the count unset can't pass for one that found 0
        // records.
        int32_t count = -1;
        EXPECT_EQ(0, querier.getQueryResults(text, count));
        EXPECT_EQ(expectedCount, count);
        return text.c_str();
    }

    TempDir dir;
    const std::string folder = dir.file("h");
    Ref<IHistoryConfig> settings;
    // Declared last and therefore destroyed first: the writers go before the settings they were
    // given and before the folder that holds their files.
    std::vector<Ref<IHistoryLogger>> writers;
};

TEST_F(QuerierTest, ATaskRecordBecomesOneVersionedItem) {
    // The second row differs in its state and must be left out by the filter. The taskTag holds
    // characters with a meaning in XML, to show that they are escaped in the item.
    write("task", {{{"taskId", "5"}, {"sessionId", "7"}, {"appName", "x"}, {"state", "Done"}, {"submitTime", "100"},
                    {"submitTimeUsec", "1"}, {"startTime", "110"}, {"startTimeUsec", "2"}, {"endTime", "125"},
                    {"endTimeUsec", "3"}, {"runHost", "h1"}, {"inputMsgSize", "10"}, {"outputMsgSize", "20"},
                    {"siPid", "300"}, {"rerunCount", "0"}, {"taskTag", "<t&'>"}, {"lastFailureReason", ""},
                    {"comment", "c"}},
                   {{"taskId", "6"}, {"sessionId", "7"}, {"appName", "x"}, {"state", "Failed"}}});
    // The table name is taken from its place in the text, the fourth word; "select x y" in front
    // of it is not checked.
    Ref<IHistoryQuerier> querier = query("select x y task WHERE state = \"Done\"");
    // No file has been read yet, so the version is still unknown. The same call gives 3 once the
    // results are there.
    EXPECT_EQ(0, querier->getProtocolVersion());
    // The sessionId and appName are written to the file but not shown. The runTime is not a
    // column: it is endTime less startTime in whole seconds, 125 - 110 = 15. It comes after the
    // columns, followed by the two versions of the file.
    EXPECT_EQ("<item>\n"
              "\t<taskId>5</taskId>\n"
              "\t<state>Done</state>\n"
              "\t<submitTime>100</submitTime>\n"
              "\t<submitTimeUsec>1</submitTimeUsec>\n"
              "\t<startTime>110</startTime>\n"
              "\t<startTimeUsec>2</startTimeUsec>\n"
              "\t<endTime>125</endTime>\n"
              "\t<endTimeUsec>3</endTimeUsec>\n"
              "\t<runHost>h1</runHost>\n"
              "\t<inputMsgSize>10</inputMsgSize>\n"
              "\t<outputMsgSize>20</outputMsgSize>\n"
              "\t<siPid>300</siPid>\n"
              "\t<rerunCount>0</rerunCount>\n"
              "\t<taskTag>&lt;t&amp;&apos;&gt;</taskTag>\n"
              "\t<lastFailureReason></lastFailureReason>\n"
              "\t<comment>c</comment>\n"
              "\t<runTime>15</runTime>\n"
              "\t<orkVersion>4.0.0</orkVersion>\n"
              "\t<protocolVersion>3</protocolVersion>\n"
              "</item>\n",
              results(*querier, 1));
    EXPECT_EQ(3, querier->getProtocolVersion());
}

// Files without header lines, or with the first versions, get the plain
// form; the others the versioned form.
TEST_F(QuerierTest, TheFileVersionsChooseTheForm) {
    // The versioned form needs both versions to be past the first ones. A writer's version of 3.1
    // gives the plain form even with protocol 2, and protocol 1 gives it even with writer 4.0.0. A
    // file without header lines counts as 1 and 3.1 and so is plain too.
    const struct {
        const char* name;
        std::string header;
        int version;
        bool versioned;
    } cases[] = {
        {"the current writer", PerfLogger::HEADER, 3, true},
        {"no header lines", "", 1, false},
        {"writer's version 3.1", "#Protocolversion=2\n#VORversion=3.1\n", 2, false},
        {"protocol version 1", "#Protocolversion=1\n#VORversion=4.0.0\n", 1, false},
        {"protocol version 2", "#Protocolversion=2\n#VORversion=3.5\n", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The line is laid out in the columns of the version the header claims, since a line of
        // another width would end the query before any item is made.
        writeBytes("x_task.kelodb", c.header + lineOf("task", {{"taskId", "1"}, {"startTime", "1"}, {"endTime", "3"}},
                                                      c.version));
        Ref<IHistoryQuerier> querier = query("SELECT * FROM task WHERE taskId = \"1\"");
        const std::string text = results(*querier, 1);
        // Looks for the run time, 3 - 1 = 2, directly followed by the writer's version. In the
        // plain form that pair must be missing.
        EXPECT_EQ(c.versioned, text.find("\t<runTime>2</runTime>\n\t<orkVersion>") != std::string::npos) << text;
        EXPECT_EQ(c.versioned, text.find("<protocolVersion>") != std::string::npos) << text;
        // The plain form leaves the version out of the item, but the querier still reports it.
        EXPECT_EQ(c.version, querier->getProtocolVersion());
    }
}

// Five matches in reading order (the live file, then the newest rolled
// file): each call reads on and its text holds only its own items.
TEST_F(QuerierTest, NextResultsReadOnFromTheLastCall) {
    // Ids 4 and 5 are in the newer rolled file and 6 in the older one, so the ids in the results
    // count up only if the files are read live first and then newest to oldest.
    writeBytes("x_session.kelodb.2009_1_1_0_0_0_0", PerfLogger::HEADER + lineOf("session", session(4)) +
                                                        lineOf("session", session(5)));
    writeBytes("x_session.kelodb.2008_1_1_0_0_0_0", PerfLogger::HEADER + lineOf("session", session(6)));
    // The row of the other application lies between two matches. It must be passed over without
    // using up one of the two places of the first call.
    write("session", {session(1), {{"sessionId", "90"}, {"appName", "other"}}, session(2), session(3)});
    Ref<IHistoryQuerier> querier = query("SELECT * FROM session WHERE appName = \"x\"");
    // Ids expected from a call and the limit given to it. The second call crosses from the live
    // file into a rolled one, and the limit 0 of the last call means no limit, so it returns all
    // that is left.
    const std::vector<std::pair<std::vector<std::string>, int32_t>> calls = {
        {{"1", "2"}, 2}, {{"3", "4"}, 2}, {{"5", "6"}, 0}};
    for (const auto& call : calls) {
        ACE_CString text;
        int32_t count = -1;
        ASSERT_EQ(0, querier->getNextQueryResults(call.second, text, count));
        std::string expected;
        for (const std::string& id : call.first) expected += "\t<sessionId>" + id + "</sessionId>\n";
        std::string ids;
        // Cuts each sessionId line out of the text, from its tab to its line feed. In the first
        // item it starts at 7, behind the first line, and its line feed is at 32, which makes 32 +
        // 1 - 7 = 26 characters. The ++at steps past a hit, as the search would otherwise find the
        // same one for ever.
        for (size_t at = 0; (at = std::string(text.c_str()).find("\t<sessionId>", at)) != std::string::npos; ++at)
            ids += std::string(text.c_str()).substr(at, std::string(text.c_str()).find('\n', at) + 1 - at);
        EXPECT_EQ(expected, ids);
        EXPECT_EQ(static_cast<int32_t>(call.first.size()), count);
    }
    // Both values are filled beforehand to show that a query with a filter clears them when no
    // record is left.
    ACE_CString text = "left";
    int32_t count = -1;
    EXPECT_EQ(0, querier->getQueryResults(text, count));
    EXPECT_EQ(0, count);
    EXPECT_EQ("", std::string(text.c_str())) << "no more records";
}

// The director's form: the application in quotes, further conditions
// joined by " AND ".
TEST_F(QuerierTest, TheDirectorsQueryTextSelectsOneSession) {
    write("session", {session(1), {{"sessionId", "2"}, {"appName", "x"}, {"state", "Done"}, {"userName", "u1"}},
                      {{"sessionId", "3"}, {"appName", "x"}, {"state", "Open"}, {"userName", "u1"}}});
    // Values are compared without regard to case and may hold a wildcard: "U1" selects u1 and "d*"
    // selects Done. Session 1 has no user name and session 3 is Open, so session 2 alone meets all
    // three conditions.
    Ref<IHistoryQuerier> querier =
        query("SELECT * FROM session WHERE appName=\"x\" AND userName=\"U1\" AND (state = \"d*\")");
    const std::string text = results(*querier, 1);
    // Position 0 means that the text begins with the item of session 2.
    EXPECT_EQ(0u, text.find("<item>\n\t<sessionId>2</sessionId>\n")) << text;
}

// The id generator's query has no filter: the record queries do nothing,
// the largest value is found all the same.
TEST_F(QuerierTest, AQueryWithoutFilterOnlyFindsTheLargestValue) {
    // The largest id is in the middle, so neither taking the first row nor taking the last would
    // give 12.
    write("session", {session(7), session(12), session(9)});
    Ref<IHistoryQuerier> querier = query("SELECT * FROM session");
    ACE_CString text = "caller's";
    int32_t count = 42;
    EXPECT_EQ(0, querier->getQueryResults(text, count));
    EXPECT_EQ(0, querier->getNextQueryResults(5, text, count));
    // Both calls return 0 but leave the caller's count and text as they were. With a filter and no
    // match they would be set to 0 and to an empty text.
    EXPECT_EQ(42, count);
    EXPECT_EQ("caller's", std::string(text.c_str()));
    uint32_t largest = 0;
    EXPECT_EQ(0, querier->getMaxVorUInt("sessionId", largest));
    EXPECT_EQ(12u, largest);
}

TEST_F(QuerierTest, ATableWithoutFilesHasNoRecord) {
    // Null settings have to act like an empty folder: the calls succeed, the largest value is 0
    // and there are no records.
    for (const Ref<IHistoryConfig>& history : {settings, Ref<IHistoryConfig>()}) {
        SCOPED_TRACE(history ? "settings" : "no settings");
        Ref<IHistoryQuerier> querier(createHistoryQuerier(history, "SELECT * FROM session"));
        uint32_t largest = 5;
        EXPECT_EQ(0, querier->getMaxVorUInt("sessionId", largest));
        EXPECT_EQ(0u, largest);
        // A second querier with a filter, because the record queries of the first would not touch
        // the text and the count.
        Ref<IHistoryQuerier> records(createHistoryQuerier(history, "SELECT * FROM session WHERE appName = \"x\""));
        ACE_CString text = "caller's";
        int32_t count = -1;
        EXPECT_EQ(0, records->getQueryResults(text, count));
        EXPECT_EQ(0, count);
        EXPECT_EQ("", std::string(text.c_str()));
        EXPECT_EQ(0, records->getProtocolVersion());
    }
}

TEST_F(QuerierTest, AFilterThatDoesNotCompileIsRefused) {
    // The filter is compiled while the querier is made, so the error is raised by
    // createHistoryQuerier and the caller gets no querier.
    const RaisedError raised = raisedBy([&] { query("SELECT * FROM session WHERE appName = ("); });
    EXPECT_EQ(code(0x8d00ea69), raised.code);
    ASSERT_EQ(2u, raised.arguments.size());
    EXPECT_FALSE(raised.arguments[0].empty()) << "the filter's message";
    // The second argument is all the text behind WHERE, with its leading blank.
    EXPECT_EQ(" appName = (", raised.arguments[1]);
}

// The filter fails while it evaluates: no exception leaves the querier.
TEST_F(QuerierTest, AFilterNamingAnUnknownColumnFailsTheQuery) {
    // The filter needs a record to be evaluated on.
    write("session", {session(1)});
    // Making the querier succeeds, as column names are not looked up when the filter is compiled.
    // The failure shows in the query's return value instead.
    Ref<IHistoryQuerier> querier = query("SELECT * FROM session WHERE nosuch = \"1\"");
    LogCollector log(QUERIER_LOG);
    ACE_CString text;
    int32_t count = 0;
    EXPECT_EQ(code(0xc0000000), querier->getQueryResults(text, count));
    EXPECT_EQ(1u, log.messagesAt("ERROR").size());
    // The caller owns the error it takes, so it goes into a unique_ptr. Besides the general code
    // returned above, it tells where the failure arose.
    const std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(0u, std::string(error->getLocation().c_str()).find("Querier:"));
}

// Lines of another number of fields end the query: a bad line inside a
// file, and the lines of rolled files of another version.
TEST_F(QuerierTest, ALineOfTheWrongWidthEndsTheQuery) {
    // In the first case the line with the single field 99 ends the query after session 1: neither
    // the 99 nor the good rows 3 and 4 behind it count. In the second, sessions 1 and 2 are read,
    // and the version-2 line of session 8 has another width than the version-3 lines before it, so
    // the largest value stays 2.
    const struct {
        const char* name;
        std::string live;
        std::string rolled;
        int32_t count;
        uint32_t largest;
    } cases[] = {
        {"a short line inside the live file",
         PerfLogger::HEADER + lineOf("session", session(1)) + "\"99\"\n" + lineOf("session", session(3)),
         PerfLogger::HEADER + lineOf("session", session(4)), 1, 1},
        {"version-2 rolled files after a version-3 live file",
         PerfLogger::HEADER + lineOf("session", session(1)) + lineOf("session", session(2)),
         "#Protocolversion=2\n#VORversion=3.5\n" + lineOf("session", session(8), 2), 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes("x_session.kelodb", c.live);
        writeBytes("x_session.kelodb.2009_1_1_0_0_0_0", c.rolled);
        Ref<IHistoryQuerier> querier = query("SELECT * FROM session WHERE appName = \"x\"");
        // Called for its checks: the query must return 0 with this count, so a bad line ends the
        // reading without an error code.
        results(*querier, c.count);
        uint32_t largest = 0;
        // A new querier, because the one above has already read on to its end and has a filter.
        EXPECT_EQ(0, query("SELECT * FROM session")->getMaxVorUInt("sessionId", largest));
        EXPECT_EQ(c.largest, largest);
    }
}

// A writer stopped in the middle of a line must not hide the older files:
// the torn line is skipped with a WARN line naming its file.
TEST_F(QuerierTest, ATornLastLineIsSkipped) {
    const std::string live = folder + "/x_session.kelodb";
    // The torn line would match the filter used below with its application x, so it would raise
    // the count to 4 if it were taken as a record.
    writeBytes("x_session.kelodb", PerfLogger::HEADER + lineOf("session", session(7)) + "\"12\",\"x");
    writeBytes("x_session.kelodb.2009_1_1_0_0_0_0",
               PerfLogger::HEADER + lineOf("session", session(12)) + lineOf("session", session(9)));
    LogCollector log(QUERIER_LOG);
    uint32_t largest = 0;
    EXPECT_EQ(0, query("SELECT * FROM session")->getMaxVorUInt("sessionId", largest));
    // The 12 comes from the rolled file. Had the torn line ended the query, the 7 of the live file
    // would be the largest.
    EXPECT_EQ(12u, largest);
    // Checked before the second query is run, which meets the torn line again.
    ASSERT_EQ(1u, log.messagesAt("WARN").size());
    EXPECT_NE(std::string::npos, log.messagesAt("WARN")[0].find(live));
    Ref<IHistoryQuerier> querier = query("SELECT * FROM session WHERE appName = \"x\"");
    // Ids 7, 12 and 9, from the live and the rolled file.
    results(*querier, 3);
}

// Callers may install their own querier; without one the built-in is made.
TEST_F(QuerierTest, AnInstalledMakerServesUntilRemoved) {
    write("session", {session(3)});
    std::vector<std::string> queries;
    setHistoryQuerierMaker([&](const Ref<IHistoryConfig>& history, const ACE_CString& text) {
        queries.push_back(text.c_str());
        // Made for the task table although the query names session, so the two queriers can be
        // told apart by what they find.
        return new Querier(history, "task");
    });
    Ref<IHistoryQuerier> made = query("SELECT * FROM session");
    // The maker refers to the local queries, so it has to be removed before the test ends. The
    // querier it has made stays usable afterwards.
    setHistoryQuerierMaker(nullptr);
    Ref<IHistoryQuerier> builtIn = query("SELECT * FROM session");
    // One entry: the second query was made without the maker.
    EXPECT_EQ(std::vector<std::string>{"SELECT * FROM session"}, queries);
    uint32_t largest = 0;
    EXPECT_EQ(0, made->getMaxVorUInt("sessionId", largest));
    // No task file was written, so 0 is the answer of an empty table. The built-in querier finds
    // the 3 in the session file.
    EXPECT_EQ(0u, largest) << "the made querier reads the task table";
    EXPECT_EQ(0, builtIn->getMaxVorUInt("sessionId", largest));
    EXPECT_EQ(3u, largest);
}

}  // namespace
