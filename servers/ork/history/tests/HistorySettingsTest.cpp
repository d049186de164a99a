// The history settings from the profile's DataHistory element and from single
// settings, and the schema of the history tables.
#include "testing/ErrorExpectations.h"
#include "testing/FakeRud.h"
#include "servers/ork/history/HistoryConfig.h"
#include "servers/ork/history/HistorySchema.h"
#include "testing/LogCollector.h"
#include "testing/Regex.h"
#include "testing/ScopedEnv.h"
#include "testing/TestXml.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A list and not a map, so that settings are applied in the order a case gives them.
typedef std::vector<std::pair<std::string, std::string>> Settings;

// Every setting in one text, so that a case also shows what it left alone.
std::string describe(const HistoryConfig& config) {
    std::ostringstream text;
    // The delimiter is printed as a number, which keeps the character 0 visible and lets a comma
    // show as 44.
    text << "retry=" << *config.getRetryDelay() << " poll=" << *config.getPollFrequency()
         << " switchTime=" << config.getFileSwitchTime() << " switchSize=" << *config.getFileSwitchSize()
         << " path=" << config.getPath().c_str() << " lasting=" << config.getLastingPeriod() << " delimiter="
         << static_cast<int>(config.getDelimiter());
    return text.str();
}

// The times are in seconds and the size in bytes: 86400 is 24 hours, 345600 is 96 hours and
// 104857600 is 100 times 1024 times 1024. The keys and their order must match describe, as whole
// texts are compared.
const std::string DEFAULTS =
    "retry=1 poll=10 switchTime=86400 switchSize=104857600 path=./history lasting=345600 delimiter=44";

// Swaps one entry of DEFAULTS: ("poll", "3") turns "poll=10" into "poll=3" and keeps the rest. The
// key must occur in DEFAULTS, otherwise replace throws out_of_range.
std::string withDefaults(const std::string& key, const std::string& value) {
    std::string text = DEFAULTS;
    const size_t start = text.find(key + "=");
    const size_t end = text.find(' ', start);
    // An entry ends at the next space. The delimiter comes last with no space behind it, so there
    // the end of the text is taken.
    return text.replace(start, (end == std::string::npos ? text.size() : end) - start, key + "=" + value);
}

// Builds a DataHistory element with the settings as attributes and parses it. The values go into
// the XML unescaped, so a case must not use quotes, & or < in them.
std::string parsed(const Settings& attributes) {
    std::string xml = "<DataHistory";
    for (const auto& attribute : attributes) xml += " " + attribute.first + "=\"" + attribute.second + "\"";
    TestXml document(xml + "/>");
    HistoryConfig config;
    config.parse(document.root());
    return describe(config);
}

// Applies the same settings one call at a time, without any XML, so both ways in can be compared
// with one expected text.
std::string set(const Settings& settings) {
    HistoryConfig config;
    for (const auto& setting : settings) config.setAttribute(setting.first.c_str(), setting.second.c_str());
    return describe(config);
}

class HistorySettingsTest : public ::testing::Test {
protected:
    // Keeps a value from the caller's environment out of these tests, whose expected relative
    // paths begin with "./".
    testing_util::ScopedEnv noConfDir{"ANK_CONFDIR", nullptr};
};

TEST_F(HistorySettingsTest, ProfileAttributesAndSingleSettingsConvertAlike) {
    // The two flags name the ways a case holds for. They differ where the ways do: hours win over
    // seconds only in parse, which sees both attributes together, and ioRetryDelay is taken by
    // setAttribute but not from the element.
    struct Case {
        const char* what;
        Settings settings;
        bool throughParse;
        bool throughSetAttribute;
        std::string expected;
    };
    // Some values are converted on the way: 5 megabytes become 5242880 bytes, half an hour becomes
    // 1800 seconds, and ";;" keeps its first character, 59. A path that does not begin with a
    // slash gets "./" in front even if it already has one, so "./x" becomes "././x". Names are
    // compared with their case, which makes "Path" an unknown name.
    const Case cases[] = {
        {"hours win over seconds", {{"lastingPeriod", "2"}, {"lastingPeriodInSeconds", "30"}}, true, false,
         withDefaults("lasting", "7200")},
        {"seconds alone", {{"lastingPeriodInSeconds", "30"}}, true, true, withDefaults("lasting", "30")},
        {"neither", {}, true, true, DEFAULTS},
        {"megabytes", {{"fileSwitchSize", "5"}}, true, true, withDefaults("switchSize", "5242880")},
        {"hours", {{"fileSwitchTime", "0.5"}}, true, true, withDefaults("switchTime", "1800")},
        {"relative path trimmed", {{"path", " h "}}, true, true, withDefaults("path", "./h")},
        {"absolute path kept", {{"path", "/var/h"}}, true, true, withDefaults("path", "/var/h")},
        {"a leading dot is completed", {{"path", "./x"}}, true, true, withDefaults("path", "././x")},
        {"blank path ignored", {{"path", "   "}}, true, true, DEFAULTS},
        {"first character of the delimiter", {{"delimiter", ";;"}}, true, true, withDefaults("delimiter", "59")},
        {"poll frequency", {{"pollFrequency", "3"}}, true, true, withDefaults("poll", "3")},
        {"empty value is 0", {{"pollFrequency", ""}}, false, true, withDefaults("poll", "0")},
        {"non-numeric value is 0", {{"ioRetryDelay", "soon"}}, false, true, withDefaults("retry", "0")},
        {"empty delimiter is the character 0", {{"delimiter", ""}}, false, true, withDefaults("delimiter", "0")},
        {"retry delay is no element attribute", {{"ioRetryDelay", "5"}}, true, false, DEFAULTS},
        {"unknown name", {{"colour", "7"}, {"Path", "/x"}}, true, true, DEFAULTS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.throughParse) { EXPECT_EQ(c.expected, parsed(c.settings)) << "parse"; }
        if (c.throughSetAttribute) { EXPECT_EQ(c.expected, set(c.settings)) << "setAttribute"; }
    }
}

TEST_F(HistorySettingsTest, EachSettingIsLoggedWithItsNewValue) {
    testing_util::LogCollector log("DataHistory.utils.HistoryConfig");
    HistoryConfig config;
    config.setAttribute("ioRetryDelay", "5");
    config.setAttribute("fileSwitchSize", "5");
    config.setAttribute("colour", "5");
    // The lines show the value as it was given, 5 and not 5242880. The list is compared whole, so
    // it also shows that the unknown name logs nothing.
    EXPECT_EQ((std::vector<std::string>{"HistoryConfig::setAttribute Setting RetryDelay: <5>.",
                                        "HistoryConfig::setAttribute Setting FileSwitchSize(MB): <5>."}),
              log.messagesAt("DEBUG"));
}

// Under the full orchestration layer relative paths lie below the
// configuration directory's work folder.
TEST(HistorySettingsGridTest, GridModeCompletesPathsBelowTheConfigurationDirectory) {
    // A plain TEST without the fixture above, because this case needs ANK_CONFDIR to have a value.
    // The scripted answer and the variable must be in place before the config gives its first
    // path.
    testing_util::FakeRud rud;
    rud.script("answer rud_verifyconsumerpath -1 31");
    testing_util::ScopedEnv confDir("ANK_CONFDIR", " /c ");
    HistoryConfig config;
    // The default path is completed too, not just one that is set later. The blanks around " /c "
    // are trimmed before the parts are joined.
    EXPECT_EQ("/c/../../kelo/work/history", std::string(config.getPath().c_str()));
    config.setAttribute("path", "h");
    EXPECT_EQ("/c/../../kelo/work/h", std::string(config.getPath().c_str()));
}

// ---- schema ----

TEST(HistorySchemaTest, ColumnListsOfTheWrittenAndShownVersions) {
    // One signature for both lookups, so a single table of cases can cover the columns in the file
    // and the columns shown to a user.
    typedef std::function<const HistorySchema::ColumnList&(const ACE_CString&, int32_t)> Lookup;
    const HistorySchema* schema = HistorySchema::instance();
    // The return type has to be spelled out. Without it the lambda would return a copy of the
    // list, and the reference handed on by std::function would point to a destroyed object.
    const Lookup file = [&](const ACE_CString& t, int32_t v) -> const HistorySchema::ColumnList& {
        return schema->getColumns(t, v);
    };
    const Lookup shown = [&](const ACE_CString& t, int32_t v) -> const HistorySchema::ColumnList& {
        return schema->getQueryColumns(t, v);
    };
    // A list is checked by its length and by some names at both ends, which catches a column
    // added, dropped or moved there without repeating the whole list.
    struct Case {
        const char* what;
        Lookup lookup;
        const char* table;
        int32_t version;
        size_t count;
        std::vector<std::string> first;
        std::vector<std::string> last;
    };
    // The shown task lists are two shorter than the written ones, 13 against 15 and 16 against 18:
    // state follows taskId directly, without the sessionId and appName that the file has in
    // between.
    const Case cases[] = {
        {"task file 1", file, "task", 1, 15, {"taskId", "sessionId", "appName"}, {"rerunCount"}},
        {"task file 3", file, "task", 3, 18, {"taskId", "sessionId"}, {"lastFailureReason", "comment"}},
        {"task shown 1", shown, "task", 1, 13, {"taskId", "state"}, {"rerunCount"}},
        {"task shown 3", shown, "task", 3, 16, {"taskId", "state"}, {"lastFailureReason", "comment"}},
        {"session file 1", file, "session", 1, 25, {"sessionId", "sessionName"}, {"sessionTag"}},
        {"session file 3", file, "session", 3, 34, {"sessionId"}, {"totTaskWaitTime", "hostPidPairs"}},
        {"session shown 2", shown, "session", 2, 33, {"sessionId"}, {"totTaskWaitTime"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HistorySchema::ColumnList& list = c.lookup(c.table, c.version);
        // Stops the test on a wrong length, since the loops below index the list and could run
        // past the end of a shorter one.
        ASSERT_EQ(c.count, list.size());
        for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(c.first[i], list[i].c_str());
        // Counts back from the end: with 18 columns and two names, the names are compared with the
        // columns at 16 and 17.
        for (size_t i = 0; i < c.last.size(); ++i)
            EXPECT_EQ(c.last[i], list[list.size() - c.last.size() + i].c_str());
    }
}

// docs/daemons.md lists the written columns in order, a table per file after
// its heading line: the list the writer uses, so that a reader can name them.
TEST(HistorySchemaTest, TheProcessGuideListsTheWrittenColumnsInOrder) {
    std::ifstream guide(std::string(KELO_SOURCE_DIR) + "/docs/daemons.md");
    // An unreadable guide is reported here, not as a list of missing columns further down.
    ASSERT_TRUE(guide.good());
    std::map<std::string, std::vector<std::string>> listed;
    // The table whose rows are being collected, or empty while the text is outside both lists.
    std::string table;
    const testing_util::Regex heading("^(Session|Task) file \\(`<application>_(session|task)\\.kelodb`\\), \\d+ columns:$");
    // Matches numbered rows with a name in backquotes. The title row and the dashes below it have
    // no number, so they are passed over.
    const testing_util::Regex row("^\\| (\\d+) \\| `([A-Za-z]+)` \\|");
    testing_util::RegexMatch found;
    for (std::string line; std::getline(guide, line);) {
        if (testing_util::regexMatch(line, found, heading)) {
            table = found[2].str();
        } else if (!table.empty() && testing_util::regexSearch(line, found, row)) {
            // The number in the guide has to follow the rows collected so far: after 4 rows the
            // next must say 5. A skipped or doubled number fails with its line.
            EXPECT_EQ(listed[table].size() + 1, std::stoul(found[1].str())) << line;
            // Has to come after the check above, which counts the rows without this one.
            listed[table].push_back(found[2].str());
        } else if (!table.empty() && !listed[table].empty() && line.empty()) {
            // A blank line ends a table only once it has rows, so the one between heading and
            // table does no harm. Later numbered tables of the guide are then left out.
            table.clear();
        }
    }
    for (const char* name : {"session", "task"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> written;
        for (const ACE_CString& column : HistorySchema::instance()->getColumns(name, 3)) written.push_back(column.c_str());
        // If a heading was not found, listed[name] creates an empty list, so the comparison fails
        // and does not pass unnoticed.
        EXPECT_EQ(written, listed[name]);
    }
}

TEST(HistorySchemaTest, UnknownKeysFailWithTheKey) {
    const HistorySchema* schema = HistorySchema::instance();
    // The key in the error is the table name with the version put directly behind it, so version 4
    // of session gives "session4". Default values have no version and use a fixed ending instead.
    // A known table with an unknown version fails just like an unknown table.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { schema->getColumns("session", 4); }, "session4"},
        {[&] { schema->getColumns("job", 1); }, "job1"},
        {[&] { schema->getQueryColumns("session", 4); }, "session4"},
        {[&] { schema->getDefaultValues("job"); }, "jobdefaut value map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        const RaisedError raised = raisedBy(c.first);
        EXPECT_EQ(code(0x8f01388a), raised.code);
        EXPECT_EQ(std::vector<std::string>{c.second}, raised.arguments);
    }
}

TEST(HistorySchemaTest, TablesAndDefaults) {
    std::set<ACE_CString> names;
    HistorySchema::instance()->getTableNames(names);
    EXPECT_EQ((std::set<ACE_CString>{"session", "task"}), names);
    const HistorySchema::DefaultValueMap& task = HistorySchema::instance()->getDefaultValues("task");
    // The whole map is compared: these two columns have an empty default, and lastFailureReason
    // has none.
    EXPECT_EQ((HistorySchema::DefaultValueMap{{"taskTag", ""}, {"comment", ""}}), task);
    EXPECT_EQ(9u, HistorySchema::instance()->getDefaultValues("session").size());
}

}  // namespace
