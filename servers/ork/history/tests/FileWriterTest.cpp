// The rolling history file: header, appends, roll-over at start, by size, by
// age and at cleanup, recovery of a deleted folder, and failing renames. The
// clock, the pause between rename attempts and the rename are the test's.
#include "testing/ErrorExpectations.h"
#include "testing/Eventually.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/ork/history/PerfLogger.h"
#include "testing/TempDir.h"
#include "servers/ork/history/WriterSeams.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using testing_util::readFile;
using testing_util::TempDir;
using testing_util::writeFile;

// File name to whole content, so one comparison checks both which files exist and what they hold.
typedef std::map<std::string, std::string> Files;

// These are 37 bytes; the switch sizes in the cases below are counted from this length.
const std::string HEADER = "#Protocolversion=3\n#VORversion=4.0.0\n";
// 2008-02-08 00:05:37 UTC
const time_t T0 = 1202429137;
const std::string LIVE = "app_task.kelodb";

// The expected name of a file rolled at the given time, from its UTC fields and a daylight-saving
// flag of 0. T0 gives "app_task.kelodb.2008_2_8_0_5_37_0".
std::string rolled(time_t at) {
    std::tm broken{};
    ::gmtime_r(&at, &broken);
    return LIVE + "." + std::to_string(broken.tm_year + 1900) + "_" + std::to_string(broken.tm_mon + 1) + "_" +
           std::to_string(broken.tm_mday) + "_" + std::to_string(broken.tm_hour) + "_" +
           std::to_string(broken.tm_min) + "_" + std::to_string(broken.tm_sec) + "_0";
}

// A folder that can't be opened gives an empty map, the same as an empty folder.
Files filesIn(const std::string& folder) {
    Files files;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return files;
    while (dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") files[name] = readFile(folder + "/" + name);
    }
    ::closedir(listing);
    return files;
}

// The count includes the "." and ".." entries and the descriptor of the listing itself. These are
// the same in each call, so only differences between two counts mean something.
size_t openDescriptors() {
    size_t count = 0;
    DIR* listing = ::opendir("/proc/self/fd");
    while (listing && ::readdir(listing)) ++count;
    if (listing) ::closedir(listing);
    return count;
}

// One writer over a folder "h" of a fresh temporary folder, on the test's clock.
struct Rig {
    explicit Rig(std::atomic<time_t>& clock) : clock(clock) {}
    // The defaults, 1 MiB and one hour, are far beyond what the cases write, so a case rolls by
    // size or age only when it passes smaller limits.
    void init(uint64_t switchSize = 1 << 20, double switchTime = 3600) {
        writer.logInitialize(folder.c_str(), "app", "task", ',', switchSize, switchTime, 0, 10);
    }
    std::string live() const { return folder + "/" + LIVE; }

    // Member order matters: folder is built from dir, and the writer, declared last, is destroyed
    // before the temporary folder.
    std::atomic<time_t>& clock;
    TempDir dir;
    std::string folder = dir.file("h");
    PerfLogger writer;
};

class FileWriterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }
    void SetUp() override {
        history::WriterSeams seams;
        seams.now = [this] { return clock.load(); };
        // Pausing moves the test's clock forward instead of sleeping, so a retried rename sees a
        // later second at no real cost. The rename seam stays empty, so the real rename runs.
        seams.pause = [this](unsigned seconds) { clock += seconds; };
        history::setWriterSeams(seams);
    }
    // The installed functions capture this fixture, so they have to be gone before it is
    // destroyed.
    void TearDown() override { history::setWriterSeams(history::WriterSeams()); }

    std::atomic<time_t> clock{T0};
};

TEST_F(FileWriterTest, RollsOverAtStartBySizeByAgeAndAtCleanup) {
    struct Case {
        const char* what;
        const char* liveBefore;  // null: no folder
        std::function<void(Rig&)> act;
        Files after;
    };
    const Case cases[] = {
        {"a new live file holds the header", nullptr, [](Rig& r) { r.init(); }, {{LIVE, HEADER}}},
        {"records of an earlier run are rolled over at once", "#Protocolversion=3\n#VORversion=4.0.0\n\"old\"\n",
         [](Rig& r) { r.init(); },
         {{LIVE, HEADER}, {rolled(T0), HEADER + "\"old\"\n"}}},
        {"a header-only file is appended to and never rolled by the check",
         "#Protocolversion=3\n#VORversion=4.0.0\n",
         [](Rig& r) {
             // Both limits are passed here, 37 bytes at a switch size of 37 and 600 seconds
             // against 60, so only the lack of records keeps the file from rolling.
             r.init(HEADER.size(), 60);
             r.clock += 600;
             r.writer.switchIfNecessary();
             r.writer.writeLogEntry("a\n");
         },
         {{LIVE, HEADER + "a\n"}}},
        {"a file at the switch size is rolled at the next check", nullptr,
         [](Rig& r) {
             // The limit is 39 bytes, which the header and the two bytes of "a\n" reach exactly.
             // The clock then moves 5 seconds to show that the rolled name carries the time of the
             // roll, not of the file's creation.
             r.init(HEADER.size() + 2);
             r.writer.writeLogEntry("a\n");
             r.clock += 5;
             r.writer.switchIfNecessary();
             r.writer.writeLogEntry("b\n");
         },
         {{LIVE, HEADER + "b\n"}, {rolled(T0 + 5), HEADER + "a\n"}}},
        {"below the switch size nothing rolls", nullptr,
         [](Rig& r) {
             // One byte more than the case above: the file has 39 bytes and the limit is 40.
             r.init(HEADER.size() + 3);
             r.writer.writeLogEntry("a\n");
             r.writer.switchIfNecessary();
         },
         {{LIVE, HEADER + "a\n"}}},
        {"a file with records older than the switch time is rolled", nullptr,
         [](Rig& r) {
             r.init(1 << 20, 60);
             r.writer.writeLogEntry("a\n");
             // At an age of 59 seconds the first check must leave the file alone; at exactly 60
             // the second rolls it, as the name with T0 + 60 proves.
             r.clock += 59;
             r.writer.switchIfNecessary();
             r.clock += 1;
             r.writer.switchIfNecessary();
         },
         {{LIVE, HEADER}, {rolled(T0 + 60), HEADER + "a\n"}}},
        {"a deleted folder is made again with the header by the next write", nullptr,
         [](Rig& r) {
             r.init();
             r.writer.writeLogEntry("a\n");
             // The folder must be empty before rmdir can succeed. Record "a" goes with the deleted
             // file, so only "b" is expected afterwards.
             ASSERT_EQ(0, ::unlink(r.live().c_str()));
             ASSERT_EQ(0, ::rmdir(r.folder.c_str()));
             r.writer.writeLogEntry("b\n");
         },
         {{LIVE, HEADER + "b\n"}}},
        {"two switches in one second keep both rolled files", nullptr,
         [](Rig& r) {
             // The limit of 38 bytes is passed by a single record. The second roll finds the name
             // for T0 taken, and the pause before the next attempt moves the clock to T0 + 1,
             // which gives the second file its name.
             r.init(HEADER.size() + 1);
             r.writer.writeLogEntry("a\n");
             r.writer.switchIfNecessary();
             r.writer.writeLogEntry("b\n");
             r.writer.switchIfNecessary();
         },
         {{LIVE, HEADER}, {rolled(T0), HEADER + "a\n"}, {rolled(T0 + 1), HEADER + "b\n"}}},
        {"cleanup rolls even a header-only file", nullptr,
         [](Rig& r) {
             r.init();
             r.writer.cleanup();
         },
         {{LIVE, HEADER}, {rolled(T0), HEADER}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases move the clock, and the expected names count from T0, so it is set back
        // before the writer is made.
        clock = T0;
        Rig rig(clock);
        mode_t modeBefore = 0600;
        if (c.liveBefore) {
            ASSERT_EQ(0, ::mkdir(rig.folder.c_str(), 0700));
            writeFile(rig.live(), c.liveBefore);
            // Set explicitly because the process's umask can alter the mode at creation. 0640
            // differs from the 0600 of a new file, so the check below can tell a kept file from a
            // replaced one.
            ASSERT_EQ(0, ::chmod(rig.live().c_str(), 0640));
            modeBefore = 0640;
        }
        c.act(rig);
        EXPECT_EQ(c.after, filesIn(rig.folder));
        struct stat status;
        ASSERT_EQ(0, ::stat(rig.live().c_str(), &status));
        // A rolled-over file gives way to a new one, made for the owner alone.
        const bool kept = c.liveBefore && c.after.size() == 1;
        EXPECT_EQ(kept ? modeBefore : 0600u, status.st_mode & 0777) << "an existing file's mode is kept";
    }
}

// The rename keeps failing: three warnings a second apart, and the live file
// stays under its name and is appended to.
TEST(FileWriterRenameTest, AFailingRenameKeepsTheLiveFile) {
    KeloI18n::instance()->init(0, nullptr);
    std::atomic<int> attempts{0};
    history::WriterSeams seams;
    // Without the fixture, the clock and the pause are the system's, so the gaps between warnings
    // can be measured in real time.
    seams.rename = [&](const char*, const char*) {
        ++attempts;
        errno = EBUSY;
        return -1;
    };
    history::setWriterSeams(seams);
    testing_util::LogCollector log("DataHistory.HistoryLogger.PerfLogger", log4cxx::Level::getWarn());
    TempDir dir;
    {
        PerfLogger writer;
        // A switch size of 1 is below the header's length, so the first record is enough to make
        // the check try a roll.
        writer.logInitialize(dir.file("h").c_str(), "app", "task", ',', 1, 3600, 0, 10);
        writer.writeLogEntry("a\n");
        writer.switchIfNecessary();
        writer.writeLogEntry("b\n");
    }
    // The rename function refers to a local counter, so it is removed before the test returns,
    // after the writer's scope has ended.
    history::setWriterSeams(history::WriterSeams());
    EXPECT_EQ(3, attempts.load());
    const auto lines = log.lines();
    ASSERT_EQ(3u, lines.size());
    for (const auto& line : lines) {
        EXPECT_EQ("WARN", line.level);
        EXPECT_NE(std::string::npos, line.message.find("Code[S80003]")) << line.message;
        EXPECT_NE(std::string::npos, line.message.find(dir.file("h/app_task.kelodb"))) << line.message;
    }
    // The limit of 900 milliseconds leaves some slack below the one-second pause.
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_LE(std::chrono::milliseconds(900), lines[i].at - lines[i - 1].at);
    EXPECT_EQ((Files{{LIVE, HEADER + "a\nb\n"}}), filesIn(dir.file("h")));
}

// A live file deleted before each write: the descriptor of the vanished file
// is closed before the new one is opened.
TEST_F(FileWriterTest, ADeletedLiveFileLeavesNoDescriptorOpen) {
    Rig rig(clock);
    rig.init();
    rig.writer.writeLogEntry("a\n");
    // Taken after the first write, so the live file's own descriptor is in both counts. A
    // descriptor left behind in each round would add 50.
    const size_t before = openDescriptors();
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(0, ::unlink(rig.live().c_str()));
        rig.writer.writeLogEntry("a\n");
    }
    EXPECT_EQ(before, openDescriptors());
    // Every round starts a new file, so just the last record follows the header.
    EXPECT_EQ(HEADER + "a\n", readFile(rig.live()));
}

// The check runs on the process-wide timer every poll-frequency seconds.
TEST(FileWriterTimerTest, ThePeriodicCheckRollsAFullFile) {
    TempDir dir;
    PerfLogger writer;
    writer.logInitialize(dir.file("h").c_str(), "app", "task", ',', 1, 3600, 0, 1);
    writer.writeLogEntry("a\n");
    ASSERT_NE(-1, writer.startup());
    // Two files mean the live one and one rolled by the timer. Later checks find a header-only
    // live file and leave it, so the count holds until cleanup.
    EXPECT_TRUE(testing_util::eventually([&] { return filesIn(dir.file("h")).size() == 2; }, 30000));
    writer.cleanup();
    const Files files = filesIn(dir.file("h"));
    EXPECT_EQ(HEADER, files.at(LIVE));
    // The timer's roll-over and cleanup's; two rolls within one second are not named in order.
    std::multiset<std::string> rolled;
    for (const auto& file : files)
        if (file.first != LIVE) rolled.insert(file.second);
    // Contents are compared without names, as the system clock decides the stamps. Cleanup adds
    // the header-only file.
    EXPECT_EQ((std::multiset<std::string>{HEADER + "a\n", HEADER}), rolled);
}

}  // namespace
