// Answer records rewritten into the requester's schema version: golden
// texts per record kind and version pair, the factory's cache, and threads
// sharing one convertor.
#include "servers/ork/history/HistoryErrors.h"
#include "servers/ork/history/HistorySchema.h"
#include "testing/LogCollector.h"
#include "testing/RunInChild.h"
#include "servers/lum/admin/commands/LumMsgConvertorFactory.h"
#include "testing/ErrorExpectations.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace {

// Session fields of version 1, those version 2 added, and version 3's one.
const std::string S1 =
    "<sessionId>7</sessionId>\n<sessionName>s</sessionName>\n<appName>A</appName>\n<consumer>/C</consumer>\n"
    "<priority>1</priority>\n<state>open</state>\n<pendTasks>0</pendTasks>\n<runTasks>0</runTasks>\n"
    "<doneTasks>2</doneTasks>\n<errTasks>0</errTasks>\n<cancelTasks>0</cancelTasks>\n<numInstances>0</numInstances>\n"
    "<userName>u</userName>\n<comment>c</comment>\n<failIfTaskFail>false</failIfTaskFail>\n"
    "<recoverable>false</recoverable>\n<sessionType>t</sessionType>\n<createTime>100</createTime>\n"
    "<endTime>0</endTime>\n<lastTaskErrorTime>0</lastTaskErrorTime>\n<retryLimit>3</retryLimit>\n"
    "<service>svc</service>\n<persistSessionHistory>all</persistSessionHistory>\n"
    "<persistTaskHistory>all</persistTaskHistory>\n<sessionTag>T</sessionTag>\n";
// The eight values are non-zero and all different, so a default written over a record's own value,
// or two fields swapped, would change the compared text.
const std::string S2 =
    "<sessionRetryLimit>4</sessionRetryLimit>\n<totNumRerunTask>1</totNumRerunTask>\n"
    "<totTaskRerunTime>2</totTaskRerunTime>\n<totRunTime>3</totRunTime>\n<totInputMsgSize>5</totInputMsgSize>\n"
    "<totOutputMsgSize>6</totOutputMsgSize>\n<commonDataSize>7</commonDataSize>\n<totTaskWaitTime>8</totTaskWaitTime>\n";
// The elements of S2 in the same order, each 0: what version 1 records, which lack them, gain for
// a version 3 requester.
const std::string S2_DEFAULTS =
    "<sessionRetryLimit>0</sessionRetryLimit>\n<totNumRerunTask>0</totNumRerunTask>\n"
    "<totTaskRerunTime>0</totTaskRerunTime>\n<totRunTime>0</totRunTime>\n<totInputMsgSize>0</totInputMsgSize>\n"
    "<totOutputMsgSize>0</totOutputMsgSize>\n<commonDataSize>0</commonDataSize>\n<totTaskWaitTime>0</totTaskWaitTime>\n";
const std::string S3 = "<hostPidPairs>h1|11;h2|12;</hostPidPairs>\n";
// Plays two parts: as input it checks that a pair list without a value is removed too, and as
// expected text it is the default that older records gain for a version 3 requester.
const std::string S3_EMPTY = "<hostPidPairs></hostPidPairs>\n";

// Task fields of version 1, version 2's and version 3's; the version
// fields sit between taskTag and lastFailureReason in a task record.
const std::string T1 =
    "<taskId>1</taskId>\n<state>done</state>\n<submitTime>10</submitTime>\n<submitTimeUsec>1</submitTimeUsec>\n"
    "<startTime>11</startTime>\n<startTimeUsec>2</startTimeUsec>\n<endTime>12</endTime>\n"
    "<endTimeUsec>3</endTimeUsec>\n<runHost>h1</runHost>\n<inputMsgSize>4</inputMsgSize>\n"
    "<outputMsgSize>5</outputMsgSize>\n<siPid>99</siPid>\n<rerunCount>0</rerunCount>\n";
const std::string T2 = "<taskTag>tag</taskTag>\n";
// VERSIONS sits between taskTag and these two, so a version 3 task record reads T1, T2, VERSIONS,
// T3. For a version 1 requester, one cut from taskTag through comment therefore takes the version
// fields along.
const std::string T3 = "<lastFailureReason>r</lastFailureReason>\n<comment>c</comment>\n";

const std::string VERSIONS = "<orkVersion>3.1</orkVersion>\n<protocolVersion>1</protocolVersion>\n";
// The version fields as the convertor adds them to version 1 records: without line feeds, directly
// before the closing item tag. Records that already carry them keep the line feeds of VERSIONS.
const std::string ADDED_VERSIONS = "<orkVersion>3.1</orkVersion><protocolVersion>1</protocolVersion>";

std::string item(const std::string& fields) { return "<item>\n" + fields + "</item>\n"; }

const int32_t SESSIONS = 1;
const int32_t TASKS = 2;

// Goes through the factory on each call, so calls with the same type and versions run on one kept
// convertor. The requester's version comes before the records' version: convert(SESSIONS, 2, 3,
// text) turns version 3 records into version 2 text.
std::string convert(int32_t type, int32_t toVersion, int32_t fromVersion, const std::string& text) {
    ACE_CString out;
    const Ref<LumIMsgConvertor> convertor =
        LumMsgConvertorFactory::instance()->getConvertor(type, toVersion, fromVersion);
    // The result is 0 for texts that stay unchanged and for a record cut off before its closing
    // tag as well, so only the returned text tells these outcomes apart.
    EXPECT_EQ(0, convertor->ConvertedMsg(out, ACE_CString(text.c_str(), text.size())));
    return std::string(out.c_str(), out.length());
}

TEST(MsgConvertorTest, GoldenTexts) {
    // The two numbers after the type are the requester's version, then the records'; 0 for the
    // records means their version was never learned. With 3, 1 a session record gains eight zero
    // fields, an empty hostPidPairs and the version fields; with 1, 3 those same groups are
    // removed; with 1, 0 just the version fields go.
    const struct {
        const char* name;
        int32_t type, toVersion, fromVersion;
        std::string in, out;
    } cases[] = {
        {"requester 2, sessions 3: every hostPidPairs and its line feed go", SESSIONS, 2, 3,
         item(S1 + S2 + S3 + VERSIONS) + item(S1 + S2 + S3_EMPTY + VERSIONS),
         item(S1 + S2 + VERSIONS) + item(S1 + S2 + VERSIONS)},
        {"requester 1, sessions 3: the newer fields and the version fields go", SESSIONS, 1, 3,
         item(S1 + S2 + S3 + VERSIONS), item(S1)},
        {"requester 3, sessions 2: an empty hostPidPairs after totTaskWaitTime", SESSIONS, 3, 2,
         item(S1 + S2 + VERSIONS) + item(S1 + S2 + VERSIONS),
         item(S1 + S2 + S3_EMPTY + VERSIONS) + item(S1 + S2 + S3_EMPTY + VERSIONS)},
        {"requester 3, sessions 1: defaults after sessionTag, version fields before </item>", SESSIONS, 3, 1,
         item(S1) + item(S1),
         "<item>\n" + S1 + S2_DEFAULTS + S3_EMPTY + ADDED_VERSIONS + "</item>\n" + "<item>\n" + S1 + S2_DEFAULTS +
             S3_EMPTY + ADDED_VERSIONS + "</item>\n"},
        {"requester 2, tasks 3: lastFailureReason through comment go", TASKS, 2, 3, item(T1 + T2 + VERSIONS + T3),
         item(T1 + T2 + VERSIONS)},
        {"requester 1, tasks 3: taskTag through comment go, version fields with them", TASKS, 1, 3,
         item(T1 + T2 + VERSIONS + T3) + item(T1 + T2 + VERSIONS + T3), item(T1) + item(T1)},
        {"requester 3, tasks 1: taskTag, lastFailureReason (no default) and comment added", TASKS, 3, 1, item(T1),
         "<item>\n" + T1 + "<taskTag></taskTag>\n<lastFailureReason></lastFailureReason>\n<comment></comment>\n" +
             ADDED_VERSIONS + "</item>\n"},
        {"requester 3, tasks 2: lastFailureReason and comment after taskTag", TASKS, 3, 2,
         item(T1 + T2 + VERSIONS),
         item(T1 + T2 + "<lastFailureReason></lastFailureReason>\n<comment></comment>\n" + VERSIONS)},
        {"records version never learned, requester 1: only the version fields go", SESSIONS, 1, 0,
         item(S1 + S2 + S3 + VERSIONS), item(S1 + S2 + S3)},
        {"records version never learned, requester 2: unchanged", TASKS, 2, 0, item(T1 + T2 + VERSIONS + T3),
         item(T1 + T2 + VERSIONS + T3)},
        {"an opening tag at the very end is copied", SESSIONS, 2, 3, item(S2 + S3) + "<hostPidPairs>",
         item(S2) + "<hostPidPairs>"},
        {"a run without its closing tag drops the rest", SESSIONS, 2, 3,
         "<item>\n<totTaskWaitTime>8</totTaskWaitTime>\n<hostPidPairs>h|1;</item>\n<item>\n",
         "<item>\n<totTaskWaitTime>8</totTaskWaitTime>\n"},
        {"equal versions: unchanged", SESSIONS, 3, 3, item(S1 + S3), item(S1 + S3)},
        {"no message type: unchanged", 0, 1, 3, item(S1 + VERSIONS), item(S1 + VERSIONS)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.out, convert(c.type, c.toVersion, c.fromVersion, c.in)) << c.name;
}

TEST(MsgConvertorTest, ConvertorsAreKeptPerTripleButNotForEqualVersionsOrUnknownTypes) {
    LumMsgConvertorFactory* factory = LumMsgConvertorFactory::instance();
    EXPECT_TRUE(factory->getConvertor(SESSIONS, 2, 3) == factory->getConvertor(SESSIONS, 2, 3));
    EXPECT_FALSE(factory->getConvertor(SESSIONS, 2, 3) == factory->getConvertor(TASKS, 2, 3));
    // Both references live until the end of the statement, so the second convertor cannot reuse
    // the address of the first and look like the same one.
    EXPECT_FALSE(factory->getConvertor(SESSIONS, 3, 3) == factory->getConvertor(SESSIONS, 3, 3));

    testing_util::LogCollector log("lum.adminManager.LumMsgConvertorFactory");
    const std::string text = item(S1);
    // Versions 3 and 1 differ, so it is the unknown type 7 alone that leaves the text as it is.
    EXPECT_EQ(text, convert(7, 3, 1, text));
    EXPECT_TRUE(log.contains("INFO", "LumMsgConvertorFactory::getConvertor(): Unsupported message type:7"));
    EXPECT_FALSE(factory->getConvertor(7, 3, 1) == factory->getConvertor(7, 3, 1));
}

// In a child: the versions learned are the process's.
TEST(MsgConvertorTest, AnUnknownRecordsVersionIsLoggedAtDebugOnlyWhenNeverLearned) {
    testing_util::runInChild([] {
        testing_util::LogCollector log("lum.adminManager.LumMsgSchemaConvertor");
        convert(SESSIONS, 2, 0, item(S1));
        EXPECT_TRUE(log.contains("DEBUG", "[S80010]"));
        // Has to stand before the next conversion, which does log a warning: 0 means never learned
        // and gives a debug line, while 9 is a version number the schema does not know.
        EXPECT_TRUE(log.messagesAt("WARN").empty());
        convert(SESSIONS, 2, 9, item(S1));
        EXPECT_TRUE(log.contains("WARN", "[S80010]"));
    });
}

TEST(MsgConvertorTest, TheSchemaRefusesAnUnknownTableOrVersion) {
    const HistorySchema* schema = HistorySchema::instance();
    // The counts match the fields above: 13 in T1 here, and for sessions below 25 in S1, 8 in S2
    // and 1 in S3, which makes 34. orkVersion and protocolVersion are not counted.
    EXPECT_EQ(13u, schema->getQueryColumns("task", 1).size());
    EXPECT_EQ(34u, schema->getQueryColumns("session", 3).size());
    for (const auto& [table, version, key] :
         std::vector<std::tuple<std::string, int32_t, std::string>>{{"session", 4, "session4"}, {"job", 1, "job1"}}) {
        const RaisedError raised = raisedBy([&] { schema->getQueryColumns(table.c_str(), version); });
        EXPECT_EQ(history::SCHEMA_KEY_UNKNOWN, raised.code) << key;
        // The key is the table name with the version appended: session and 4 give session4.
        EXPECT_EQ(std::vector<std::string>{key}, raised.arguments);
    }
    // Defaults are looked up by table alone, without a version, and an unknown table raises the
    // same code.
    EXPECT_EQ(history::SCHEMA_KEY_UNKNOWN, raisedBy([&] { schema->getDefaultValues("job"); }).code);
}

// The worker threads share one cached convertor.
TEST(MsgConvertorTest, ThreadsSharingOneConvertorGetTheSameText) {
    // The eight calls ask for the same triple and so share a convertor; state kept in it during a
    // conversion could mix their records.
    std::string text;
    for (int i = 0; i < 200; ++i) text += item(S1 + S2 + S3 + VERSIONS);
    std::string expected;
    for (int i = 0; i < 200; ++i) expected += item(S1 + S2 + VERSIONS);
    std::vector<std::future<std::string>> threads;
    // std::launch::async gives each call its own thread; under the default policy the calls could
    // be deferred and run one after another in get(). Capturing text by reference holds because
    // the futures are declared later, so they are destroyed, and waited for, first.
    for (int t = 0; t < 8; ++t)
        threads.push_back(std::async(std::launch::async, [&] { return convert(SESSIONS, 2, 3, text); }));
    for (auto& thread : threads) EXPECT_EQ(expected, thread.get());
}

}  // namespace
