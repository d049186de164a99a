// History removal on a temporary history folder: which files the periodic
// and the forced pass delete, a missing and a read-only folder, and one
// timer per registered application.
#include "testing/ErrorExpectations.h"
#include "servers/ork/history/HistoryConfig.h"
#include "servers/lum/registry/HistoryController.h"
#include "servers/ork/history/HistoryErrors.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/lum/tests/registry/RegistryTestSupport.h"
#include "testing/TempDir.h"
#include "servers/ork/history/TimeConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <dirent.h>
#include <future>
#include <thread>

namespace {

using testing_util::TempDir;

// One name for each case the removal must tell apart: a rotated file with an old stamp, the
// current database, the session id file, a suffix that is no stamp, a stamp far in the future, and
// an old rotated file of another application.
const std::vector<std::string> FILES = {"a1_session.kelodb.2000_1_1_0_0_0_0", "a1_session.kelodb", "a1.sessionId",
                                        "a1_session.kelodb.bak", "a1_task.kelodb.2099_1_1_0_0_0_0",
                                        "myapp_session.kelodb.2000_1_1_0_0_0_0"};

// Entries starting with a dot are left out, which also drops "." and "..". A folder that cannot be
// opened gives an empty list, and sorting makes the result independent of directory order.
std::vector<std::string> listing(const std::string& directory) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Works on its own copy, so FILES stays unchanged, and sorts the rest so that it compares directly
// with listing(). A name in gone that is not present is ignored.
std::vector<std::string> without(std::vector<std::string> names, const std::vector<std::string>& gone) {
    for (const std::string& name : gone) names.erase(std::remove(names.begin(), names.end(), name), names.end());
    std::sort(names.begin(), names.end());
    return names;
}

// Tests put files in a temporary folder, describe it with settings(), and call the controller
// directly or let its timer do so. The controller is declared after dir and is therefore destroyed
// first, while the folder still exists.
class HistoryControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }

    // All values go in as text. The lasting period is given in hours and read back in seconds, so
    // "1" means 3600.
    Ref<IHistoryConfig> settings(const std::string& name, const std::string& path) {
        Ref<IHistoryConfig> config(new HistoryConfig());
        config->setApplicationName(name.c_str());
        config->setAttribute("path", path.c_str());
        config->setAttribute("lastingPeriod", "1");
        return config;
    }
    void fill(const std::string& directory) {
        for (const std::string& file : FILES) testing_util::writeFile(directory + "/" + file, "x");
    }

    TempDir dir;
    HistoryController controller;
};

TEST_F(HistoryControllerTest, ThePeriodicPassTakesOnlyAgedRotatedFilesTheForcedPassAllOfTheApplication) {
    fill(dir.path());
    Ref<IHistoryConfig> config = settings("a1", dir.path());
    controller.scheduledRemoveHistory(config);
    // Only the stamp from 2000 is more than an hour old. The 2099 stamp lies ahead, the unstamped
    // names have no age to judge, and the myapp file belongs to another application.
    EXPECT_EQ(without(FILES, {"a1_session.kelodb.2000_1_1_0_0_0_0"}), listing(dir.path()));
    // Puts back the file just deleted, so the forced pass starts from all six.
    fill(dir.path());
    EXPECT_EQ(0, controller.removeHistory(config));
    // The forced pass ignores age: the 2099 file, the current database and the session id file go
    // too. Belonging to a1 is not enough, though, as the .bak file stays.
    EXPECT_EQ((std::vector<std::string>{"a1_session.kelodb.bak", "myapp_session.kelodb.2000_1_1_0_0_0_0"}),
              listing(dir.path()));
    // A history folder that does not exist is no failure.
    EXPECT_EQ(0, controller.removeHistory(settings("a1", dir.file("missing"))));
}

TEST_F(HistoryControllerTest, AFileThatCannotBeDeletedStopsTheForcedRemoval) {
    lum_test::ReadOnlyFolder folder(dir.file("history"));
    if (!folder.usable()) GTEST_SKIP() << "cannot make a read-only folder here";
    // The file has to be written before lock(), after which the folder accepts no changes.
    testing_util::writeFile(folder.path() + "/a1_session.kelodb", "x");
    folder.lock();
    EXPECT_EQ(history::HISTORY_DELETE_FAILED, controller.removeHistory(settings("a1", folder.path())));
    RaisedError error = lastError();
    // The arguments are the application name, the full path of the file, and a third text that is
    // only required not to be empty.
    ASSERT_EQ(3u, error.arguments.size());
    EXPECT_EQ("a1", error.arguments[0]);
    EXPECT_EQ(folder.path() + "/a1_session.kelodb", error.arguments[1]);
    EXPECT_FALSE(error.arguments[2].empty());
}

TEST_F(HistoryControllerTest, RegisterUnregisterRegisterRunsOneTimer) {
    // 100,000 microseconds, a tenth of a second. It is set before registration so that the timer
    // starts with the short interval.
    ASSERT_EQ(0, controller.setCleanupInterval(ACE_Time_Value(0, 100 * 1000)));
    testing_util::LogCollector log("DataHistory.utils.HistoryController", log4cxx::Level::getDebug());
    // The folder does not exist, so a pass finds nothing to delete but still logs its entry, which
    // is all this test counts.
    Ref<IHistoryConfig> config = settings("a1", dir.file("none"));
    ASSERT_EQ(0, controller.registerForPeriodicCleanup(config));
    ASSERT_EQ(0, controller.unregisterFromPeriodicCleanup(config));
    // The first call removed the registration, so a second one is an error.
    EXPECT_EQ(history::HISTORY_NOT_REGISTERED, controller.unregisterFromPeriodicCleanup(config));
    delete vor::takeLastError();
    ASSERT_EQ(0, controller.registerForPeriodicCleanup(config));
    // Count the runs that begin over a stretch of many intervals: one timer
    // gives about one run per interval, two would give twice as many.
    auto runs = [&] {
        size_t count = 0;
        for (const auto& line : log.lines())
            if (line.message == "HistoryController::scheduledRemoveHistory() enter") ++count;
        return count;
    };
    // Waiting for the first run keeps the timer's initial delay out of the measured stretch.
    ASSERT_TRUE(log.waitFor("DEBUG", "HistoryController::scheduledRemoveHistory() enter"));
    const auto start = std::chrono::steady_clock::now();
    // runs() counts over the whole log, so the rate is taken from the difference to this starting
    // value.
    const size_t before = runs();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Measured instead of assumed, since a sleep may last longer than asked.
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // In 1.5 seconds there are 15 intervals: 15 runs give 1.0 and a second timer would give 30
    // runs and 2.0, so the limit of 1.5 lies midway. Only the upper side is checked, because a
    // busy machine may run late.
    const double perInterval = (runs() - before) / (elapsed / 0.1);
    EXPECT_LE(perInterval, 1.5);
    ASSERT_EQ(0, controller.unregisterFromPeriodicCleanup(config));
}

// A periodic pass under way when the application is unregistered: the
// unregistration returns only once that pass has ended.
TEST_F(HistoryControllerTest, UnregistrationWaitsForThePassUnderWay) {
    // Its first read of the lasting period (inside the pass) holds the pass.
    struct HeldConfig : HistoryConfig {
        double getLastingPeriod() const override {
            // The exchange lets just the first call block. Later passes go straight through, and a
            // second set_value() on the promise would throw.
            if (!held.exchange(true)) {
                // Set before entered is signalled, so whoever waits for that signal already finds
                // inside true.
                inside = true;
                entered.set_value();
                gate.wait();
                // Cleared before the value is returned, hence before the pass can end. An
                // unregistration that came back while the pass was held would still read true.
                inside = false;
            }
            return HistoryConfig::getLastingPeriod();
        }
        mutable std::atomic<bool> held{false};
        mutable std::atomic<bool> inside{false};
        mutable std::promise<void> entered;
        std::shared_future<void> gate;
    };
    std::promise<void> open;
    // The plain pointer gives access to the members the interface lacks; it is usable only while
    // config holds the object.
    HeldConfig* held = new HeldConfig();
    Ref<IHistoryConfig> config(held);
    // The gate must be in place before registration, since waiting on an empty shared future is
    // undefined.
    held->gate = open.get_future().share();
    config->setApplicationName("a1");
    config->setAttribute("path", dir.path().c_str());
    ASSERT_EQ(0, controller.setCleanupInterval(ACE_Time_Value(0, 100 * 1000)));
    ASSERT_EQ(0, controller.registerForPeriodicCleanup(config));
    // Blocks until the timer's thread is inside the pass, so the unregistration below is sure to
    // overlap it.
    held->entered.get_future().wait();

    // Starts as true so that the final check fails unless the other thread really stored false.
    bool returnedInside = true;
    // The async policy forces a separate thread; a deferred call would make wait_for() report
    // "deferred" instead of a timeout.
    std::future<int32_t> unregistered = std::async(std::launch::async, [&] {
        const int32_t result = controller.unregisterFromPeriodicCleanup(config);
        returnedInside = held->inside;
        return result;
    });
    // Before the pass ends it does not return.
    EXPECT_EQ(std::future_status::timeout, unregistered.wait_for(std::chrono::milliseconds(300)));
    // The pass has to be released before get(), otherwise both sides would wait for each other.
    open.set_value();
    // get() also orders the two threads, so returnedInside can be read afterwards without a race.
    EXPECT_EQ(0, unregistered.get());
    EXPECT_FALSE(returnedInside);
}

TEST(TimeConverterTest, StampsReadAndWriteTheSevenNumbers) {
    std::tm time{};
    // The doubled underscore counts as one separator, and only six numbers are given: the text
    // written back has single separators and 0 as the seventh.
    TimeConverter::fromString("2008__2_8_0_5_37", time);
    EXPECT_EQ("2008_2_8_0_5_37_0", std::string(TimeConverter::toString(time).c_str()));
    // Refused are a zero as the first or second number and text without numbers. The error carries
    // the rejected text as its only argument.
    for (const char* bad : {"0_1_1_0_0_0_0", "2000_0_1_0_0_0_0", "bak", ""}) {
        RaisedError raised = raisedBy([&] { TimeConverter::fromString(bad, time); });
        EXPECT_EQ(history::TIME_STAMP_INVALID, raised.code) << bad;
        EXPECT_EQ(std::vector<std::string>{bad}, raised.arguments);
    }
}

}  // namespace
