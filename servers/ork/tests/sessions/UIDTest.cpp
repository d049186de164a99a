/*
 * Runs the session id counter against a temporary history directory and compares the ids it hands
 * out with the record it leaves on disk. The tests prepare an id file or a scripted history, call
 * start(), which makes a counter and initialises it from the profile, and then take ids with
 * getId(). The record may lag behind the ids handed out, so a start from a usable record jumps
 * ahead by a hundred, while a start recovered from the history goes on from the highest id found.
 * The last test works on the serialized record alone, without a profile.
 */
#include "servers/ork/sessions/UID.h"

#include "testing/ByteText.h"
#include "servers/ork/history/CsvLogger.h"
#include "servers/ork/history/HistorySchema.h"
#include "servers/ork/tests/HistoryDoubles.h"
#include "testing/LogCollector.h"
#include "profile/tests/ProfileDocuments.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace {

using testing_util::hexOf;
using testing_util::LogCollector;

// The id record as the file holds it, in hexadecimal.
std::string recordHex(uint32_t id) {
    // The expected record comes from UID's own serialize(), without init(), so the id stays as
    // given and no hundred is added. The literal records in the tests pin the layout: id 600 is
    // 0x258 and stands as 58020000 after 01000000, and the last four octets are the same for ids 0
    // and 600.
    Ref<UID> uid(new UID(15));
    uid->updateUID(id);
    return hexOf(testing_util::bytesOf(uid->serialize()));
}

// Takes two digits at a time and drops an odd last one; std::stoi throws on a pair that does not
// begin with a hexadecimal digit.
std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// A line of the session table as the history writer makes it.
std::string sessionLine(uint32_t id) {
    return CsvLogger::lineOf({{"sessionId", std::to_string(id).c_str()}},
                             HistorySchema::instance()->getColumns("session", 3), ',')
        .c_str();
}

// A failed stat is recorded with EXPECT because a gtest ASSERT cannot stand in a function that
// returns a value. The mask drops the file type and leaves the permission bits.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(0, ::stat(path.c_str(), &info)) << path;
    return info.st_mode & 0777;
}

class UIDTest : public ProfileTest {
protected:
    void SetUp() override {
        ProfileTest::SetUp();
        // The application name must stay app1, since idFile and the history files below are named
        // after it.
        load(profileXml("<Consumer applicationName=\"app1\"/>" + std::string(ONE_SERVICE)));
        history().path = historyDir.c_str();
    }

    // init() settles the start value and tries to write it before it returns, so a test can look
    // at the file right after start(). A second start() on the same directory plays a restart.
    Ref<UID> start() {
        Ref<UID> uid(new UID(15));
        uid->init(Ref<IApplicationProfile>(profile.get()));
        return uid;
    }
    std::string fileHex() const { return hexOf(testing_util::readFile(idFile)); }
    void writeIdFile(const std::string& hex) {
        ::mkdir(historyDir.c_str(), 0775);
        testing_util::writeFile(idFile, fromHex(hex));
    }

    // Members are initialised in this order and each path is built from the one before, so the
    // order must stay.
    testing_util::TempDir dir;
    const std::string historyDir = dir.file("history");
    const std::string idFile = historyDir + "/app1.sessionId";
};

TEST_F(UIDTest, AFirstStartWritesZeroAndCountsFromOne) {
    LogCollector errors("ork.orkcore.UID");
    Ref<UID> uid = start();
    EXPECT_EQ("010000000000000079b8f899", fileHex());
    // The test creates neither the directory nor the file, so these modes are the ones UID gave
    // them.
    EXPECT_EQ(0600u, modeOf(idFile));
    EXPECT_EQ(0700u, modeOf(historyDir));
    EXPECT_EQ(1u, uid->getId());
    EXPECT_EQ(2u, uid->getId());
    EXPECT_EQ(3u, uid->getId());
    EXPECT_TRUE(errors.messagesAt("ERROR").empty()) << "no history file is no failure";
}

TEST_F(UIDTest, AStoredIdIsSkippedByAHundredAndTheNextWriteComesAHundredIdsLater) {
    // With 500 on disk, ids up to 599 may already be out, so the start value is 500 + 100 = 600
    // and the first new id is 601.
    writeIdFile(recordHex(500));
    Ref<UID> uid = start();
    EXPECT_EQ("010000005802000079b8f899", fileHex());
    EXPECT_EQ(601u, uid->getId());
    for (uint32_t id = 602; id < 700; ++id) ASSERT_EQ(id, uid->getId());
    EXPECT_EQ(recordHex(600), fileHex()) << "no write before id 700";
    EXPECT_EQ(700u, uid->getId());
    EXPECT_EQ(recordHex(700), fileHex());
}

// Where the first id comes from when the file cannot be used as it is.
TEST_F(UIDTest, TheFirstIdFollowsTheFileOrTheHistory) {
    const std::string bigEndian500 = "00000000000001f42144df1c";  // the CRC of four zero octets, big-endian
    const std::string damaged900 = "0100000084030000deadbeef";
    // A usable record wins over the history: 500 gives 601 although the history reaches 700.
    // Otherwise no hundred is added, and the larger of a damaged record's id and the history
    // maximum counts: 900 against 700 gives 901, 300 against 700 gives 701.
    const struct {
        const char* name;
        std::optional<std::string> file;
        uint32_t historyMax;
        uint32_t firstId;
    } cases[] = {
        {"a record written with flag 0 (big-endian)", bigEndian500, 700, 601},
        {"a damaged record holding 900, history maximum 700", damaged900, 700, 901},
        {"a damaged record holding 300, history maximum 700", "010000002c010000deadbeef", 700, 701},
        {"a record of 11 octets", recordHex(300).substr(0, 22), 700, 701},
        {"an empty file", std::string(), 42, 43},
        {"no file", std::nullopt, 42, 43},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(idFile.c_str());
        if (c.file) writeIdFile(*c.file);
        ScriptedHistory history(c.historyMax);
        Ref<UID> uid = start();
        EXPECT_EQ(recordHex(c.firstId - 1), fileHex()) << "the start value is written at once";
        EXPECT_EQ(c.firstId, uid->getId());
        // 601 marks the one row with a usable record, which must not query the history. A new row
        // that expects 601 by recovery would break this shortcut.
        const bool recovered = c.firstId != 601;
        EXPECT_EQ(recovered ? std::vector<std::string>{"SELECT * FROM session"} : std::vector<std::string>{},
                  history.queries);
    }
}

TEST_F(UIDTest, OnlyAHistoryFailureOtherThanAMissingFileIsAnError) {
    const struct {
        const char* name;
        // The low digits of the code hold the number: 0x13886 is 80006, the missing file, and
        // 0x13885 is its neighbour 80005.
        int32_t failure;
        size_t errorLines;
    } cases[] = {
        {"no history file (80006)", code(0x8f013886), 0},
        {"another failure, after reaching 700", code(0x8f013885), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(idFile.c_str());
        ScriptedHistory history(700, c.failure);
        LogCollector log("ork.orkcore.UID");
        Ref<UID> uid = start();
        EXPECT_EQ(c.errorLines, log.messagesAt("ERROR").size());
        EXPECT_EQ(701u, uid->getId()) << "the value reached before the failure counts";
        EXPECT_EQ(nullptr, vor::takeLastError());
    }
}

// Without an id file the real querier reads the session ids back from the
// history files; a torn last line of the live file (a crash during a
// write) must not hide the rolled files.
TEST_F(UIDTest, WithoutAnIdFileTheFirstIdFollowsTheHistoryFiles) {
    const std::string header = "#Protocolversion=3\n#VORversion=4.0.0\n";
    const std::string rolled = header + sessionLine(12) + sessionLine(9);
    // The highest whole id is 12, in the rolled file, so the first new id is 13. Stopping at the
    // torn line would leave 7 and give 8; reading the torn field as 13 would give 14.
    const struct {
        const char* name;
        std::string live;
    } cases[] = {
        {"a live file ending in a whole line", header + sessionLine(7)},
        {"a live file ending in a torn line", header + sessionLine(7) + "\"13"},
    };
    history().applicationName = "app1";
    // The id file of the row before must go, or its record of 12 would be used and the first id
    // would be 113.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(idFile.c_str());
        ::mkdir(historyDir.c_str(), 0775);
        testing_util::writeFile(historyDir + "/app1_session.kelodb", c.live);
        testing_util::writeFile(historyDir + "/app1_session.kelodb.2009_1_1_0_0_0_0", rolled);
        Ref<UID> uid = start();
        EXPECT_EQ(13u, uid->getId());
    }
}

TEST_F(UIDTest, UpdateRaisesOnlyAndWritesOnlyAHundredIdsAfterTheLastWrite) {
    Ref<UID> uid = start();
    uid->updateUID(50);
    EXPECT_EQ(51u, uid->getId());
    uid->updateUID(30);
    EXPECT_EQ(52u, uid->getId());
    EXPECT_EQ(recordHex(0), fileHex());
    uid->updateUID(98);
    EXPECT_EQ(99u, uid->getId());
    EXPECT_EQ(recordHex(0), fileHex()) << "99 ids after the write of 0";
    // 180 is already more than a hundred past the write of 0, yet the file ends at 181: the write
    // comes with the id handed out, not with updateUID().
    uid->updateUID(180);
    EXPECT_EQ(181u, uid->getId());
    EXPECT_EQ(recordHex(181), fileHex());
}

// A write that fails is tried again with the next id, so a restart never
// hands out an id twice.
TEST_F(UIDTest, AFailedWriteIsRetriedAndNoIdRepeatsAfterARestart) {
    writeIdFile(recordHex(500));
    const std::string blocker = idFile + ".tmp";  // a directory where the new record must go
    std::set<uint32_t> handedOut;
    auto take = [&](Ref<UID>& uid) {
        uint32_t id = uid->getId();
        EXPECT_TRUE(handedOut.insert(id).second) << "id " << id << " handed out twice";
        return id;
    };
    {
        Ref<UID> uid = start();
        while (take(uid) < 699) {
        }
        ASSERT_EQ(0, ::mkdir(blocker.c_str(), 0700));
        LogCollector log("ork.orkcore.UID");
        EXPECT_EQ(700u, take(uid));
        ASSERT_EQ(1u, log.messagesAt("ERROR").size());
        EXPECT_NE(std::string::npos, log.messagesAt("ERROR")[0].find("<700>"));
        EXPECT_EQ(recordHex(600), fileHex());
        ASSERT_EQ(0, ::rmdir(blocker.c_str()));
        EXPECT_EQ(701u, take(uid));
        EXPECT_EQ(recordHex(701), fileHex()) << "the next id is written";
        while (take(uid) < 750) {
        }
    }
    // The last record is 701 and ids up to 750 are out, so the restart begins at 701 + 100 = 801
    // and hands out 802, clear of them.
    Ref<UID> restarted = start();
    EXPECT_EQ(802u, take(restarted));
}

TEST_F(UIDTest, AFailedStartWriteIsRetriedByTheFirstId) {
    const std::string blocker = idFile + ".tmp";
    ::mkdir(historyDir.c_str(), 0775);
    ASSERT_EQ(0, ::mkdir(blocker.c_str(), 0700));
    ScriptedHistory history(41);
    LogCollector log("ork.orkcore.UID");
    Ref<UID> uid = start();
    EXPECT_EQ(1u, log.messagesAt("ERROR").size());
    EXPECT_FALSE(testing_util::fileExists(idFile));
    ASSERT_EQ(0, ::rmdir(blocker.c_str()));
    // The start value 41 did not reach the disk, so a write is still due and id 42 carries it; 43
    // is then one past a good write and leaves the file alone.
    EXPECT_EQ(42u, uid->getId());
    EXPECT_EQ(recordHex(42), fileHex());
    EXPECT_EQ(43u, uid->getId());
    EXPECT_EQ(recordHex(42), fileHex()) << "back to a write every hundred ids";
    EXPECT_EQ(1u, log.messagesAt("ERROR").size());
}

TEST_F(UIDTest, ThreadsNeverShareAnId) {
    Ref<UID> uid = start();
    // The outer vector gets its full size before a thread starts, so the references the threads
    // hold stay valid and no two threads share a list.
    std::vector<std::vector<uint32_t>> taken(8);
    std::vector<std::thread> threads;
    for (auto& ids : taken)
        threads.emplace_back([&uid, &ids] {
            for (int i = 0; i < 500; ++i) ids.push_back(uid->getId());
        });
    for (auto& thread : threads) thread.join();
    std::set<uint32_t> all;
    for (const auto& ids : taken) all.insert(ids.begin(), ids.end());
    // 8 threads take 500 ids each. 4000 distinct ids with 4000 as the highest means 1 to 4000
    // without a gap.
    EXPECT_EQ(4000u, all.size());
    EXPECT_EQ(4000u, *all.rbegin());
    EXPECT_EQ(recordHex(4000), fileHex());
}

}  // namespace

namespace {

// A record read back in pieces, empty pieces without a buffer among them (as
// a store may hand back a record of no bytes), reads as the whole; no bytes
// at all read as no record.
TEST(UIDRecordTest, ARecordInPiecesAndEmptyPiecesReadsAsTheWhole) {
    const std::string record = fromHex(recordHex(4242));
    // The cut after 5 of the 12 octets falls inside the id: 4242 is 0x1092, so its octet 92 ends
    // the first piece and 10 opens the next. A reader that expects the id in one piece would fail
    // here.
    ACE_Message_Block empty(size_t(0)), head(5), tail(record.size() - 5), alsoEmpty(size_t(0));
    ASSERT_EQ(nullptr, empty.rd_ptr());
    head.copy(record.data(), 5);
    tail.copy(record.data() + 5, record.size() - 5);
    empty.cont(&head);
    head.cont(&alsoEmpty);
    alsoEmpty.cont(&tail);
    Ref<UID> uid(new UID(15));
    EXPECT_TRUE(uid->deserialize(&empty));
    EXPECT_STREQ("UID<4242>", uid->toString().c_str());
    // The blocks live on the stack, so the links are cut before they are destroyed and none points
    // to a block that is gone.
    empty.cont(nullptr);
    head.cont(nullptr);
    alsoEmpty.cont(nullptr);

    ACE_Message_Block nothing(size_t(0));
    Ref<UID> fresh(new UID(15));
    EXPECT_FALSE(fresh->deserialize(&nothing));
}

}  // namespace
