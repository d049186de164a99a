// The history file reader over files written byte for byte in a fresh
// folder: file order, the record and field layout, header lines, chunks,
// torn last lines and read failures.
#include "servers/ork/history/CsvRecordRetriever.h"
#include "testing/ErrorExpectations.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/ork/history/LogReader.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing_util::TempDir;
using testing_util::writeFile;

// Maps a file's name to its whole content. The map is ordered by name, so the order in which a
// case lists its files has no effect on the order in which they are made.
typedef std::map<std::string, std::string> Files;
// What one getNextRecord call returned, with the fields it left in the caller's record.
typedef std::pair<bool, HistoryFields> Answer;

// With these two lines a reader reports the versions "3" and "4.0.0". Files without them give "1"
// and "3.1", so a case shows whether the header was read.
const std::string HEADER = "#Protocolversion=3\n#VORversion=4.0.0\n";
const std::string LIVE = "x_task.kelodb";
const std::string DIRECTORY = "a directory";
const std::string LONG_FIELD(200000, 'z');

// Makes the folder with the files (DIRECTORY makes a folder of that name).
void lay(const std::string& folder, const Files& files) {
    ::mkdir(folder.c_str(), 0700);
    // Files are made in plain text order, where 2009_10_2 comes before 2009_1_1 because '0' sorts
    // before '_'. The expected order by time stamp therefore can't come from comparing names as
    // text.
    for (const auto& file : files) {
        // The content itself is the marker, so no case can have a file holding exactly this text.
        if (file.second == DIRECTORY)
            ::mkdir((folder + "/" + file.first).c_str(), 0700);
        else
            writeFile(folder + "/" + file.first, file.second);
    }
}

class HistoryReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }
    // Calls getNextRecord until it gives false (at most 20 times).
    std::vector<Answer> readAll(CsvRecordRetriever& reader) {
        std::vector<Answer> answers;
        // The limit keeps a reader that never gives false from hanging the test. The longest list
        // expected here has six answers: four records, the end of data and the final false.
        for (int calls = 0; calls < 20; ++calls) {
            // The record starts with a field in it, so an expected empty answer also shows that
            // the reader cleared what the caller passed.
            HistoryFields record{"left over"};
            const bool more = reader.getNextRecord(record);
            // The answer is stored before the loop stops, so the closing false is part of the
            // compared list.
            answers.emplace_back(more, record);
            if (!more) break;
        }
        return answers;
    }

    TempDir dir;
    // Only a path at first: a test has to call lay before files can be written below it. It is
    // built from dir, so dir must stay declared above it.
    const std::string folder = dir.file("h");
};

TEST_F(HistoryReaderTest, FilesInTheFolderGiveTheirRecordsInOrder) {
    // The end of the data is told in two steps: one call gives true with no fields, and the next
    // gives false. A folder without any file of the table skips the first step and gives false at
    // once.
    const Answer endOfData{true, {}};
    const Answer finished{false, {}};
    // The versions are those the reader reports after the last record. A file with header lines
    // sets them and a file without leaves them alone, so "2" and "3.5" from a live file last
    // through a rolled file that has no header. A header line lacking "=" is skipped as well, and
    // its version stays at the default "1".
    const struct {
        const char* name;
        Files files;
        std::vector<Answer> answers;
        std::pair<std::string, std::string> versions;  // protocol, writer's
    } cases[] = {
        {"no files", {}, {finished}, {"1", "3.1"}},
        {"a directory in the place of the live file",
         {{LIVE, DIRECTORY}, {LIVE + ".2009_1_1_0_0_0_0", HEADER + "\"r\"\n"}},
         {{true, {"r"}}, endOfData, finished},
         {"3", "4.0.0"}},
        {"a live file of two records",
         {{LIVE, HEADER + "\"1\",\"a\"\n\"2\",\"b\"\n"}},
         {{true, {"1", "a"}}, {true, {"2", "b"}}, endOfData, finished},
         {"3", "4.0.0"}},
        {"quoted delimiter, line feed and doubled quote; an empty quoted field; CR is a byte",
         {{LIVE, HEADER + "\"a,b\",\"x\ny\",\"say \"\"hi\"\"\",\"\"\nplain,\r\n"}},
         {{true, {"a,b", "x\ny", "say \"hi\"", ""}}, {true, {"plain", "\r"}}, endOfData, finished},
         {"3", "4.0.0"}},
        {"a file without header lines", {{LIVE, "\"h\"\n"}}, {{true, {"h"}}, endOfData, finished}, {"1", "3.1"}},
        {"other header versions",
         {{LIVE, "#Protocolversion=2\n#VORversion=3.5\n\"1\"\n"}},
         {{true, {"1"}}, endOfData, finished},
         {"2", "3.5"}},
        {"a header-less rolled file keeps the versions of the live file",
         {{LIVE, "#Protocolversion=2\n#VORversion=3.5\n\"1\"\n"}, {LIVE + ".2009_1_1_0_0_0_0", "\"2\"\n"}},
         {{true, {"1"}}, {true, {"2"}}, endOfData, finished},
         {"2", "3.5"}},
        {"a 200,000-byte line", {{LIVE, HEADER + "\"" + LONG_FIELD + "\",\"e\"\n"}},
         {{true, {LONG_FIELD, "e"}}, endOfData, finished},
         {"3", "4.0.0"}},
        {"rolled files by their whole time stamp, newest first",
         {{LIVE + ".2008_12_31_23_0_0_0", "\"2008-12\"\n"},
          {LIVE + ".2009_1_1_0_0_0_0", "\"2009-01\"\n"},
          {LIVE + ".2009_10_2_0_0_0_0", "\"2009-10\"\n"}},
         {{true, {"2009-10"}}, {true, {"2009-01"}}, {true, {"2008-12"}}, endOfData, finished},
         {"1", "3.1"}},
        {"only the files of application x and table task with a stamp",
         {{"myx_task.kelodb", "\"myx live\"\n"},
          {"myx_task.kelodb.2009_1_1_0_0_0_0", "\"myx rolled\"\n"},
          {"x_session.kelodb.2009_1_1_0_0_0_0", "\"session\"\n"},
          {LIVE + ".junk", "\"junk\"\n"},
          {LIVE + ".2009_1_1_0_0_0_0.bak", "\"bak\"\n"},
          {LIVE + ".2008_1_1_0_0_0_0", "\"x rolled\"\n"}},
         {{true, {"x rolled"}}, endOfData, finished},
         {"1", "3.1"}},
        // Not joined with the next file's first line.
        {"a torn last line of the live file before a rolled file",
         {{LIVE, HEADER + "\"0\",\"0\"\n\"1\",\"2"}, {LIVE + ".2009_1_1_0_0_0_0", HEADER + "\"3\",\"4\"\n\"5\",\"6\"\n"}},
         {{true, {"0", "0"}}, {true, {"1", "2"}}, {true, {"3", "4"}}, {true, {"5", "6"}}, endOfData, finished},
         {"3", "4.0.0"}},
        {"an unterminated complete line (a hand-made file)",
         {{LIVE, "a,b"}},
         {{true, {"a", "b"}}, endOfData, finished},
         {"1", "3.1"}},
        {"a header line without \"=\" or line feed is the whole file",
         {{LIVE, "#Protocolversion"}},
         {endOfData, finished},
         {"1", "3.1"}},
        {"a header line without \"=\"",
         {{LIVE, "#Protocolversion\n#VORversion=5\n\"1\"\n"}},
         {{true, {"1"}}, endOfData, finished},
         {"1", "5"}},
        {"an empty live file before a rolled one",
         {{LIVE, ""}, {LIVE + ".2009_1_1_0_0_0_0", HEADER + "\"r\"\n"}},
         {{true, {"r"}}, endOfData, finished},
         {"3", "4.0.0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of its own for each case, as files left from the case before would be read too.
        TempDir caseDir;
        const std::string caseFolder = caseDir.file("h");
        lay(caseFolder, c.files);
        // The files have to be in place by now, because the constructor scans the folder.
        CsvRecordRetriever reader(caseFolder, "x", "task", ',');
        EXPECT_EQ(c.answers, readAll(reader));
        // Asked for after readAll on purpose: header lines are met while reading, so the versions
        // may still change until the last file is done.
        EXPECT_EQ(c.versions.first, reader.getProtocolVersion());
        EXPECT_EQ(c.versions.second, reader.getOrkVersion());
    }
}

// The torn line is flagged, so a reader of fixed-width records can tell it
// from a line with a wrong number of fields.
TEST_F(HistoryReaderTest, ARecordEndedByTheEndOfItsFileIsFlagged) {
    // The live file stops after the bytes "2 with neither closing quote nor line feed. The 2 still
    // comes back as a record, but flagged, and the 3 of the rolled file starts a record of its
    // own.
    lay(folder, {{LIVE, HEADER + "\"1\"\n\"2"}, {LIVE + ".2009_1_1_0_0_0_0", "\"3\"\n"}});
    CsvRecordRetriever reader(folder, "x", "task", ',');
    const std::vector<std::pair<std::string, bool>> expected = {{"1", false}, {"2", true}, {"3", false}};
    for (const auto& step : expected) {
        HistoryFields record;
        ASSERT_TRUE(reader.getNextRecord(record));
        EXPECT_EQ(HistoryFields{step.first}, record);
        // The flag belongs to the record read last, so it is asked for before the next call. It
        // has to go back to false for the 3.
        EXPECT_EQ(step.second, reader.endedUnterminated()) << step.first;
    }
}

TEST_F(HistoryReaderTest, LinesAppendedAfterTheReaderWasMadeAreNotRead) {
    lay(folder, {{LIVE, HEADER + "\"1\"\n"}});
    CsvRecordRetriever reader(folder, "x", "task", ',');
    // The new content starts with the same bytes and is longer by one line. The reader keeps to
    // the length it found when it was made, so the 2 stays unread and the end of data follows the
    // 1.
    writeFile(folder + "/" + LIVE, HEADER + "\"1\"\n\"2\"\n");
    EXPECT_EQ((std::vector<Answer>{{true, {"1"}}, {true, {}}, {false, {}}}), readAll(reader));
}

// A rolled file removed or cut short after the scan is passed over with a
// DEBUG line; the other files are still read.
TEST_F(HistoryReaderTest, AFileThatFailsToReadIsPassedOver) {
    // The two ways to fail are told apart by message number: 80006 when the file can't be opened
    // any more, 80005 when it holds fewer bytes than the scan found.
    const struct {
        const char* name;
        bool removed;
        const char* messageId;
    } cases[] = {{"removed", true, "80006"}, {"cut short", false, "80005"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir caseDir;
        const std::string caseFolder = caseDir.file("h");
        ::mkdir(caseFolder.c_str(), 0700);
        const std::string failing = caseFolder + "/" + LIVE + ".2009_1_1_0_0_0_0";
        writeFile(caseFolder + "/" + LIVE, "\"live\"\n");
        writeFile(failing, "\"gone\"\n");
        // An older file behind the failing one shows that reading goes on past it, not just up to
        // it.
        writeFile(caseFolder + "/" + LIVE + ".2008_1_1_0_0_0_0", "\"old\"\n");
        testing_util::LogCollector log("DataHistory.HistoryQuerier.CsvRecordRetriever");
        CsvRecordRetriever reader(caseFolder, "x", "task", ',');
        // The file has to change after the reader was made, since a scan of the changed folder
        // would simply find no file or a shorter one. Cutting leaves 2 of the 7 bytes, and these
        // must not turn up as a torn record.
        if (c.removed)
            ASSERT_EQ(0, ::unlink(failing.c_str()));
        else
            ASSERT_EQ(0, ::truncate(failing.c_str(), 2));
        EXPECT_EQ((std::vector<Answer>{{true, {"live"}}, {true, {"old"}}, {true, {}}, {false, {}}}), readAll(reader));
        EXPECT_TRUE(log.contains("DEBUG", c.messageId));
        EXPECT_TRUE(log.contains("DEBUG", failing));
        // A vanished rolled file counts as normal, so nothing may be logged as an error.
        EXPECT_TRUE(log.messagesAt("ERROR").empty());
    }
}

TEST_F(HistoryReaderTest, ShortReadsNameTheFile) {
    lay(folder, {{LIVE, "0123456789"}});
    const std::string live = folder + "/" + LIVE;
    {
        // The scan sees 10 bytes and the file then shrinks to 4. A read of 16 can't be met, and
        // the error names the file, the 16 bytes asked for and the 4 that came.
        LogReader reader(folder, "x", "task");
        ASSERT_EQ(0, ::truncate(live.c_str(), 4));
        char buffer[16];
        uint32_t count = 99;
        const RaisedError raised = raisedBy([&] { reader.read(sizeof buffer, buffer, count); });
        EXPECT_EQ(code(0x8f013885), raised.code);
        EXPECT_EQ((std::vector<std::string>{live, "16", "4"}), raised.arguments);
    }
    {
        // The file still has the 4 bytes left by the block above. This reader opens it before the
        // name is removed, and an open file stays readable on POSIX systems after that.
        LogReader reader(folder, "x", "task");
        ASSERT_EQ(0, ::unlink(live.c_str()));
        char buffer[16];
        uint32_t count = 0;
        // The comma expression reads first and then hands the count to the comparison.
        EXPECT_EQ(4u, (reader.read(4, buffer, count), count)) << "the open file is still readable";
        // Made after the name is gone, so it finds no file at all. Its read raises another code,
        // with the live file's path as the one argument.
        LogReader none(folder, "x", "task");
        const RaisedError raised = raisedBy([&] { none.read(sizeof buffer, buffer, count); });
        EXPECT_EQ(code(0x8f013886), raised.code);
        EXPECT_EQ(std::vector<std::string>{live}, raised.arguments);
    }
}

}  // namespace
