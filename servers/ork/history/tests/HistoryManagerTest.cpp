// The history manager's worker over real record and file writers: order,
// retries, flushing, a queue that never blocks, dropped items and shutdown.
#include "testing/Gate.h"
#include "servers/ork/history/CsvLogger.h"
#include "testing/ErrorExpectations.h"
#include "testing/Eventually.h"
#include "servers/ork/history/HistoryConfig.h"
#include "servers/ork/history/HistoryManager.h"
#include "servers/ork/history/HistorySchema.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/ork/history/PerfLogger.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing_util::eventually;
using testing_util::LogCollector;
using testing_util::readFile;
using testing_util::TempDir;
typedef std::chrono::steady_clock Clock;

const std::string HEADER = "#Protocolversion=3\n#VORversion=4.0.0\n";

// What the writers and items did, in order, from every thread.
class Journal {
public:
    void add(const std::string& event) {
        std::lock_guard<std::mutex> guard(lock_);
        events_.push_back(event);
    }
    std::vector<std::string> events() const {
        std::lock_guard<std::mutex> guard(lock_);
        return events_;
    }
    size_t count(const std::string& event) const {
        size_t found = 0;
        for (const std::string& e : events())
            if (e == event) ++found;
        return found;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> events_;
};

using testing_util::Gate;

// A finished task or session: its record, a number of failed writes before
// it succeeds (-1: it always fails), an optional gate, a journal.
class Row : public IHistoricable {
public:
    Row(const char* table, const std::string& id, Journal* journal = nullptr) : table_(table), journal_(journal) {
        record_[table_ == "task" ? "taskId" : "sessionId"] = id.c_str();
        name_ = table_.c_str() + std::string(" ") + id;
    }
    int32_t onLogHistory(const Ref<IHistoryLogger>& logger) override {
        if (gate) gate->pass();
        if (journal_) journal_->add("write " + name_);
        if (failures != 0) {
            if (failures > 0) --failures;
            vor::setLastError(new VorErrorInfo(code(0x8f013884), "Test:1", "", "", {"test"}));
            return code(0x8f013884);
        }
        return logger->log(record_);
    }
    int32_t getHistoryTableName(ACE_CString& tableName) override {
        if (badTable) {
            vor::setLastError(new VorErrorInfo(-5, "Test:2", "", "", {}));
            return -5;
        }
        tableName = table_;
        return 0;
    }

    HistoryRecord record_;
    int failures = 0;
    bool badTable = false;
    Gate* gate = nullptr;

private:
    ACE_CString table_;
    std::string name_;
    Journal* journal_;
};

// A record writer over the real one that notes its flushes and resets.
class CountingWriter : public IHistoryLogger {
public:
    explicit CountingWriter(Journal& journal) : journal_(journal), real_(new CsvLogger()) {}
    int32_t init(const Ref<IHistoryConfig>& settings, const ACE_CString& table,
                 const std::vector<ACE_CString>& columns) override {
        table_ = table.c_str();
        return real_->init(settings, table, columns);
    }
    int32_t fini() override { return real_->fini(); }
    int32_t sync() override {
        journal_.add("sync " + table_ + " after " + std::to_string(logged_));
        return real_->sync();
    }
    int32_t log(const HistoryRecord& record) override {
        ++logged_;
        return real_->log(record);
    }
    int32_t reset() override {
        journal_.add("reset " + table_);
        return real_->reset();
    }

private:
    Journal& journal_;
    Ref<IHistoryLogger> real_;
    std::string table_;
    int logged_ = 0;
};

// The records of a history file: the header, then lines whose line feeds
// inside quotes belong to the record.
std::vector<std::string> recordsOf(const std::string& text) {
    std::vector<std::string> records;
    std::string current;
    bool quoted = false;
    for (size_t i = HEADER.size(); i < text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        if (text[i] == '\n' && !quoted) {
            records.push_back(current);
            current.clear();
        } else {
            current += text[i];
        }
    }
    return records;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* listing = ::opendir(folder.c_str());
    while (dirent* entry = listing ? ::readdir(listing) : nullptr)
        if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    if (listing) ::closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

class HistoryManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }
    void TearDown() override { setHistoryLoggerMaker(nullptr); }

    // A started manager of application "app" writing below the folder "h".
    void start(bool counting = false) {
        if (counting) setHistoryLoggerMaker([this] { return new CountingWriter(journal); });
        Ref<IHistoryConfig> settings(new HistoryConfig());
        settings->setAttribute("path", folder.c_str());
        manager.reset(new HistoryManager());
        std::set<ACE_CString> tables;
        HistorySchema::instance()->getTableNames(tables);
        manager->init("app", settings, tables);
        manager->startup();
    }
    // The gate and the failures are set before the row is queued: the worker
    // may take it at once.
    void queue(const char* table, const std::string& id, Gate* gate = nullptr, int failures = 0) {
        Row* row = new Row(table, id, &journal);
        row->gate = gate;
        row->failures = failures;
        EXPECT_EQ(0, manager->queueRequest(Ref<IHistoricable>(row), true));
    }
    void stop() {
        manager->cleanup();
        manager.reset();
    }
    // The task records of the run: the live file and the rolled ones.
    std::vector<std::string> taskRecords() {
        std::vector<std::string> records;
        for (const std::string& name : namesIn(folder))
            if (name.find("app_task.kelodb") == 0)
                for (const std::string& record : recordsOf(readFile(folder + "/" + name))) records.push_back(record);
        return records;
    }
    std::vector<std::string> taskIds(int from, int to) {
        std::vector<std::string> ids;
        for (int i = from; i <= to; ++i) ids.push_back(std::to_string(i));
        return ids;
    }
    std::vector<std::string> firstFields(const std::vector<std::string>& records) {
        std::vector<std::string> fields;
        for (const std::string& record : records) fields.push_back(record.substr(1, record.find('"', 1) - 1));
        return fields;
    }

    TempDir dir;
    std::string folder = dir.file("h");
    Journal journal;
    std::unique_ptr<HistoryManager> manager;
};

TEST_F(HistoryManagerTest, RecordsReachTheRolledFileInQueueingOrder) {
    LogCollector log("DataHistory.HistoryLogger.HistoryManager", log4cxx::Level::getInfo());
    start();
    EXPECT_EQ(std::vector<std::string>{"HistoryManager::startup() :  started worker thread(s)"},
              log.messagesAt("INFO"));
    queue("task", "1");
    Row* odd = new Row("task", "2");
    odd->record_["comment"] = "a\"b,c\nd";
    ASSERT_EQ(0, manager->queueRequest(Ref<IHistoricable>(odd), true));
    queue("task", "3");
    stop();
    const std::vector<std::string> names = namesIn(folder);
    ASSERT_EQ(4u, names.size()) << "a live and a rolled file per table";
    EXPECT_EQ("app_session.kelodb", names[0]);
    EXPECT_EQ("app_task.kelodb", names[2]);
    EXPECT_EQ(HEADER, readFile(folder + "/app_task.kelodb"));
    const std::string rolled = readFile(folder + "/" + names[3]);
    ASSERT_EQ(0u, rolled.find(HEADER));
    const std::vector<std::string> records = recordsOf(rolled);
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), firstFields(records));
    for (const std::string& record : records) {
        size_t bareCommas = 0;
        bool quoted = false;
        for (char c : record) {
            if (c == '"') quoted = !quoted;
            if (!quoted && c == ',') ++bareCommas;
        }
        EXPECT_EQ(17u, bareCommas) << record;
    }
    EXPECT_EQ("\"a\"\"b,c\nd\"", records[1].substr(records[1].size() - 10));
}

// A failing write waits one retry delay per attempt, all writers are reset
// before each retry, and the items behind it follow in order.
TEST_F(HistoryManagerTest, AFailedWriteIsRetriedAheadOfTheRest) {
    start(true);
    Gate gate;
    queue("task", "1", &gate, 3);
    ASSERT_TRUE(gate.waitEntered());
    queue("session", "2");
    queue("task", "3");
    const Clock::time_point released = Clock::now();
    gate.open();
    ASSERT_TRUE(eventually([&] { return journal.count("write task 3") == 1; }, 60000));
    EXPECT_LE(std::chrono::seconds(3), Clock::now() - released);
    stop();
    std::vector<std::string> writesAndResets;
    for (const std::string& event : journal.events())
        if (event.rfind("sync", 0) != 0) writesAndResets.push_back(event);
    std::vector<std::string> expected{"write task 1"};
    for (int retry = 0; retry < 3; ++retry)
        expected.insert(expected.end(), {"reset session", "reset task", "write task 1"});
    expected.insert(expected.end(), {"write session 2", "write task 3"});
    EXPECT_EQ(expected, writesAndResets);
    EXPECT_EQ((std::vector<std::string>{"1", "3"}), firstFields(taskRecords())) << "written once";
}

// The same failure at every retry (a full disk) is logged once, not once a retry.
TEST_F(HistoryManagerTest, AFailureRetriedUnchangedIsLoggedOnce) {
    LogCollector log("DataHistory.HistoryLogger.HistoryManager", log4cxx::Level::getWarn());
    start(true);
    queue("task", "1", nullptr, 3);
    ASSERT_TRUE(eventually([&] { return journal.count("write task 1") == 4; }, 60000));
    stop();
    const std::vector<std::string> warnings = log.messagesAt("WARN");
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ(0u, warnings[0].find("Code[S80004]: ")) << warnings[0];
}

// Flushed after every 500th record while the queue stays full, and whenever
// it runs dry; a lone record is in the file as soon as it is written.
TEST_F(HistoryManagerTest, FlushesEvery500RecordsAndWhenTheQueueRunsDry) {
    start(true);
    Gate gate;
    queue("task", "1", &gate);
    ASSERT_TRUE(gate.waitEntered());
    for (int i = 2; i <= 1200; ++i) queue("task", std::to_string(i));
    gate.open();
    ASSERT_TRUE(eventually([&] { return journal.count("sync task after 1200") == 1; }, 60000));
    std::vector<std::string> syncs;
    for (const std::string& event : journal.events())
        if (event.rfind("sync task", 0) == 0) syncs.push_back(event);
    EXPECT_EQ((std::vector<std::string>{"sync task after 500", "sync task after 1000", "sync task after 1200"}),
              syncs);
    EXPECT_EQ(3u, journal.count("sync session after 0")) << "every writer is flushed";

    queue("task", "lone");
    ASSERT_TRUE(eventually([&] { return journal.count("sync task after 1201") == 1; }, 30000));
    const std::vector<std::string> onDisk = firstFields(recordsOf(readFile(folder + "/app_task.kelodb")));
    ASSERT_EQ(1201u, onDisk.size());
    EXPECT_EQ("lone", onDisk.back());
    stop();
}

// A reader that waits for what was queued before it asked finds it in the
// file when the wait ends; while the worker is held the wait ends at its
// bound and says so.
TEST_F(HistoryManagerTest, AWaitForQueuedWritesEndsWithTheRecordsInTheFile) {
    start();
    Gate gate;
    queue("task", "1", &gate);
    ASSERT_TRUE(gate.waitEntered());
    for (int i = 2; i <= 50; ++i) queue("task", std::to_string(i));
    EXPECT_FALSE(manager->waitForQueuedWrites(std::chrono::milliseconds(100))) << "the worker is held";
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        gate.open();
    });
    EXPECT_TRUE(manager->waitForQueuedWrites(std::chrono::seconds(60)));
    EXPECT_EQ(taskIds(1, 50), firstFields(recordsOf(readFile(folder + "/app_task.kelodb"))))
        << "every record queued before the wait is in the file when it ends";
    opener.join();
    EXPECT_TRUE(manager->waitForQueuedWrites(std::chrono::milliseconds(0))) << "nothing queued since";
    stop();
}

// Producers never wait for the worker, however long the queue grows.
TEST_F(HistoryManagerTest, QueueingNeverBlocksWhileTheWorkerIsBusy) {
    start();
    Gate gate;
    queue("task", "0", &gate);
    ASSERT_TRUE(gate.waitEntered());
    Clock::duration slowest{};
    std::atomic<bool> produced{false};
    std::thread producer([&] {
        for (int i = 1; i <= 5000; ++i) {
            const Clock::time_point before = Clock::now();
            manager->queueRequest(Ref<IHistoricable>(new Row("task", std::to_string(i))), true);
            slowest = std::max(slowest, Clock::now() - before);
        }
        produced = true;
    });
    // A queue that blocks at its mark would hold the producer until the worker moves.
    EXPECT_TRUE(eventually([&] { return produced.load(); }, 30000));
    gate.open();
    producer.join();
    // A blocked producer waits the whole 30 seconds; a loaded machine never makes one enqueue take a second.
    EXPECT_GT(std::chrono::seconds(1), slowest);
    stop();
    EXPECT_EQ(taskIds(0, 5000), firstFields(taskRecords()));
}

TEST_F(HistoryManagerTest, AnItemWithoutTableIsDroppedAndDumpShowsTheShutdown) {
    LogCollector log("DataHistory.HistoryLogger.HistoryManager", log4cxx::Level::getInfo());
    start();
    Row* broken = new Row("task", "1");
    broken->badTable = true;
    ASSERT_EQ(0, manager->queueRequest(Ref<IHistoricable>(broken), true));
    Gate gate;
    queue("task", "2", &gate);
    ASSERT_TRUE(gate.waitEntered());
    std::thread stopping([&] { manager->cleanup(); });
    ASSERT_TRUE(eventually([&] {
        manager->dump();
        const std::vector<std::string> lines = log.messagesAt("INFO");
        return lines.back().find("Shutdown <1>") != std::string::npos;
    }));
    gate.open();
    stopping.join();
    manager->dump();
    EXPECT_EQ("HistoryManager::dump : Queue State <1> Queue Size <0> Shutdown <0>", log.messagesAt("INFO").back());
    EXPECT_EQ(1u, log.messagesAt("WARN").size()) << "the item without table";
    manager.reset();
    EXPECT_EQ(std::vector<std::string>{"2"}, firstFields(taskRecords()));
}

// While stopping, a record that cannot be written gets a few more attempts
// and is then dropped, so the shutdown ends and the records behind it are kept.
TEST_F(HistoryManagerTest, ARecordThatNeverSucceedsDoesNotHoldUpTheShutdown) {
    LogCollector log("DataHistory.HistoryLogger.HistoryManager", log4cxx::Level::getWarn());
    start();
    Gate gate;
    queue("task", "1", &gate, -1);
    ASSERT_TRUE(gate.waitEntered());
    queue("task", "2");
    queue("task", "3");
    gate.open();
    const Clock::time_point begun = Clock::now();
    stop();
    EXPECT_GT(std::chrono::seconds(5), Clock::now() - begun);
    const std::vector<std::string> errors = log.messagesAt("ERROR");
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("<task>")) << errors[0];
    EXPECT_EQ((std::vector<std::string>{"2", "3"}), firstFields(taskRecords()));
}

}  // namespace
