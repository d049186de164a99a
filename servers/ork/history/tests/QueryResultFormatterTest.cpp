// The result items of history queries: escapes, the run time of tasks, the
// two forms and the result text.
#include "servers/ork/history/HistorySchema.h"
#include "servers/ork/history/QueryResultFormatter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A record of the table's current columns, "" where not given.
std::vector<std::string> recordOf(const char* table, const std::map<std::string, std::string>& values) {
    std::vector<std::string> record;
    for (const ACE_CString& column : HistorySchema::instance()->getColumns(table, 3)) {
        const auto found = values.find(column.c_str());
        record.push_back(found == values.end() ? "" : found->second);
    }
    return record;
}

struct Rig {
    explicit Rig(const char* table) {
        formatter.setItemTag("item");
        formatter.setFileColumns(HistorySchema::instance()->getColumns(table, 3));
        formatter.setOutputColumns(HistorySchema::instance()->getQueryColumns(table, 3));
    }
    std::string result() const {
        const std::unique_ptr<char[]> text = formatter.getResult();
        return text ? text.get() : "(none)";
    }
    QueryResultFormatter formatter{64};
};

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(QueryResultFormatterTest, FieldTextsGetTheFiveEscapes) {
    Rig rig("session");
    rig.formatter.formatRecord(recordOf("session", {{"sessionName", "<a> & \"b\" 'c'"}}));
    EXPECT_TRUE(holds(rig.result(), "\t<sessionName>&lt;a&gt; &amp; &quot;b&quot; &apos;c&apos;</sessionName>\n"))
        << rig.result();
}

TEST(QueryResultFormatterTest, ATaskRunsFromItsStartToItsEndOrZero) {
    const struct {
        const char* start;
        const char* end;
        const char* runTime;
    } cases[] = {{"110", "125", "15"}, {"10", "10", "0"}, {"10", "", "0"}, {"20", "10", "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " to '" + c.end + "'");
        Rig rig("task");
        rig.formatter.formatVersionedRecord(recordOf("task", {{"startTime", c.start}, {"endTime", c.end}}), "4.0.0",
                                            "3");
        EXPECT_TRUE(holds(rig.result(), std::string("\t<runTime>") + c.runTime + "</runTime>\n"
                                            "\t<orkVersion>4.0.0</orkVersion>\n"
                                            "\t<protocolVersion>3</protocolVersion>\n</item>\n"))
            << rig.result();
    }
}

TEST(QueryResultFormatterTest, ASessionHasNoRunTimeAndThePlainFormNoVersions) {
    Rig rig("session");
    rig.formatter.formatVersionedRecord(recordOf("session", {{"sessionId", "7"}}), "4.0.0", "3");
    const std::string versioned = rig.result();
    EXPECT_FALSE(holds(versioned, "<runTime>"));
    EXPECT_TRUE(holds(versioned, "\t<sessionId>7</sessionId>\n"));
    EXPECT_TRUE(holds(versioned, "\t<orkVersion>4.0.0</orkVersion>\n\t<protocolVersion>3</protocolVersion>\n</item>\n"));
    Rig plain("task");
    plain.formatter.formatRecord(recordOf("task", {{"startTime", "1"}, {"endTime", "9"}}));
    EXPECT_FALSE(holds(plain.result(), "<runTime>"));
    EXPECT_FALSE(holds(plain.result(), "Version"));
}

// Only output columns are shown, in file-column order; a record shorter
// than the columns shows the fields it has.
TEST(QueryResultFormatterTest, TheResultHoldsEveryItemInOrder) {
    const HistorySchema::ColumnList file{"a", "hidden", "b", "c"};
    const HistorySchema::ColumnList output{"a", "b", "c"};
    QueryResultFormatter formatter(8);
    formatter.setItemTag("row");
    formatter.setFileColumns(file);
    formatter.setOutputColumns(output);
    EXPECT_EQ(nullptr, formatter.getResult());
    formatter.formatRecord({"1", "x", "2", "3"});
    formatter.formatRecord({"4", "y"});
    EXPECT_EQ("<row>\n\t<a>1</a>\n\t<b>2</b>\n\t<c>3</c>\n</row>\n<row>\n\t<a>4</a>\n</row>\n",
              std::string(formatter.getResult().get()));
    EXPECT_NE(nullptr, formatter.getResult()) << "the text is kept";
    formatter.clear();
    EXPECT_EQ(nullptr, formatter.getResult());
}

}  // namespace
