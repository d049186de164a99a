// The paging worker's calls on a task: writing the input and the output out,
// removing their pages, the session's paging modes, and the warnings of a
// full store with their system events.
#include "servers/ork/tests/TaskDoubles.h"

#include "testing/ErrorExpectations.h"
#include "common/events/EventNotification.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace {

using namespace tasktest;

class TaskPagingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }

    void SetUp() override {
        task_store::inputPageFullWarnings = 0;
        task_store::outputPageFullWarnings = 0;
    }

    // A running task whose output is now set and which is Done.
    static void complete(const Ref<Task>& task, const char* output) {
        task->setState(TaskRunning);
        task->setOutput(blockOf(output));
        task->setState(TaskDone);
    }

    Ref<FakeSession> session{new FakeSession(5, false)};
    StoreLookup stores;
};

// The input is written while the task runs, the output once it is complete;
// then only a session that can recover keeps the input's page.
TEST_F(TaskPagingTest, ACompleteTaskWritesOnlyItsOutput) {
    const struct {
        bool recoverable;
        int32_t mode;
    } cases[] = {{false, 1}, {false, 2}, {true, 1}, {true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE("recoverable " + std::to_string(c.recoverable) + ", mode " + std::to_string(c.mode));
        session = new FakeSession(5, c.recoverable);
        stores = StoreLookup();
        Ref<Task> task = submitTask(session.get(), 1, "input", c.mode);

        EXPECT_EQ(0, task->onPage(&stores));
        EXPECT_EQ(7, task->getInputPageId());
        EXPECT_EQ("input", stores.input->pages[7]);
        EXPECT_EQ(c.mode == 1, TaskTestAccess::inputInMemory(*task)) << "mode 1 keeps a copy";
        EXPECT_TRUE(task->isPaged());

        complete(task, "output");
        EXPECT_EQ(0, task->onPage(&stores));
        EXPECT_EQ(1u, stores.input->words.size()) << "the input is written once";
        EXPECT_EQ((std::map<uint64_t, std::string>{{7, "output"}}), stores.output->pages);
        EXPECT_EQ(7, task->getOutputPageId());
        EXPECT_EQ(7u, task->getOutputHandle());
        EXPECT_FALSE(TaskTestAccess::inputInMemory(*task));
        EXPECT_EQ(c.mode == 1, TaskTestAccess::outputInMemory(*task));
        const uint32_t word = c.recoverable ? 0xc0000000u : 0x80000000u;
        EXPECT_EQ((std::vector<uint32_t>{word}), stores.output->words);

        if (c.recoverable) {
            EXPECT_EQ(7, task->getInputPageId());
            EXPECT_TRUE(stores.input->removed.empty());
            // One journal write per page-out, at the back.
            ASSERT_EQ(2u, session->journal->writes.size());
            for (const auto& write : session->journal->writes) {
                EXPECT_EQ(static_cast<IJournalable*>(task.get()), write.object.get());
                EXPECT_TRUE(write.atBack);
            }
        } else {
            EXPECT_EQ(-1, task->getInputPageId());
            EXPECT_EQ((std::vector<uint64_t>{7}), stores.input->removed);
            EXPECT_TRUE(session->journal->writes.empty());
        }
        // Both messages are where they belong: nothing more to write.
        EXPECT_EQ(0, task->onPage(&stores));
        EXPECT_EQ(1u, stores.output->words.size());
        session->journal->writes.clear();
    }
}

TEST_F(TaskPagingTest, NothingIsWrittenThatNeedsNoWriting) {
    const struct {
        const char* name;
        std::function<void(Task&)> prepare;
    } cases[] = {
        {"a confirmed task", [](Task& task) { task.confirmResult(); }},
        {"a removed task", [](Task& task) { task.discard(); }},
        {"no store for outputs", [this](Task&) { stores.output = nullptr; }},
        {"an output before the task is complete", [](Task& task) { task.setOutput(blockOf("out")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stores = StoreLookup();
        Ref<Task> task = submitTask(session.get(), 1, "input");
        c.prepare(*task);
        EXPECT_EQ(0, task->onPage(&stores));
        EXPECT_TRUE(stores.input->words.empty());
        EXPECT_EQ(-1, task->getInputPageId());
    }
    Ref<Task> empty = submitTask(session.get(), 2, "");
    EXPECT_EQ(0, empty->onPage(&stores));
    EXPECT_TRUE(stores.input->words.empty()) << "an empty input stays in memory";
    ACE_Message_Block* input = nullptr;
    ASSERT_EQ(0, empty->getInput(input));
    EXPECT_EQ("", takeBytes(input));
}

TEST_F(TaskPagingTest, AMissingStoreIsLoggedAndNothingIsDone) {
    testing_util::LogCollector log("ork.orkcore.Task", log4cxx::Level::getError());
    stores.input = nullptr;
    Ref<Task> task = submitTask(session.get(), 1, "input", 2);
    EXPECT_EQ(0, task->onPage(&stores));
    EXPECT_EQ(0, task->onRemovePage(&stores));
    EXPECT_TRUE(TaskTestAccess::inputInMemory(*task));
    const std::vector<std::string> errors = log.messagesAt("ERROR");
    ASSERT_EQ(2u, errors.size());
    EXPECT_EQ(0u, errors[0].find("Code[S35028]: OrkTask:"));
}

TEST_F(TaskPagingTest, PagingModes) {
    // Mode 1 asks for a write of a task that has nothing stored.
    Ref<Task> task = submitTask(session.get(), 1, "input");
    task->setPagingMode(1);
    EXPECT_EQ((std::vector<std::string>{"write at back"}), session->pager->texts());
    EXPECT_EQ(0, task->onPage(&stores));
    task->setPagingMode(1);
    EXPECT_EQ(1u, session->pager->texts().size()) << "the input is stored";

    // A pinned input stays in memory in mode 2.
    task->pinInput();
    task->setPagingMode(2);
    EXPECT_EQ(2, TaskTestAccess::pagingMode(*task));
    EXPECT_TRUE(TaskTestAccess::inputInMemory(*task));
    EXPECT_EQ(1u, session->pager->texts().size());
    // Reading it unpins it and, being stored, drops it.
    ACE_Message_Block* input = nullptr;
    ASSERT_EQ(0, task->getInput(input));
    EXPECT_EQ("input", takeBytes(input));
    EXPECT_TRUE(TaskTestAccess::inputPagedOnly(*task));

    // Without a pin, mode 2 drops what is stored and asks for nothing more.
    Ref<Task> stored = submitTask(session.get(), 2, "input", 1);
    EXPECT_EQ(0, stored->onPage(&stores));
    stored->setPagingMode(2);
    EXPECT_TRUE(TaskTestAccess::inputPagedOnly(*stored));
    EXPECT_EQ(1u, session->pager->texts().size());

    // Mode 2 of a session that cannot recover writes what is not stored yet.
    Ref<Task> fresh = submitTask(session.get(), 3, "input");
    fresh->setPagingMode(2);
    EXPECT_EQ(2u, session->pager->texts().size());
    fresh->setPagingMode(0);
    EXPECT_EQ(2u, session->pager->texts().size());

    session->pager->result = code(0x890088cf);
    EXPECT_EQ(code(0x890088cf), raisedBy([&] { fresh->setPagingMode(1); }).code);
    EXPECT_EQ(1, TaskTestAccess::pagingMode(*fresh));
}

TEST_F(TaskPagingTest, RemovingThePages) {
    session = new FakeSession(5, true);
    Ref<Task> task = submitTask(session.get(), 1, "input", 2);
    EXPECT_EQ(0, task->onPage(&stores));
    complete(task, "output");
    EXPECT_EQ(0, task->onPage(&stores));
    ASSERT_EQ(7, task->getInputPageId());
    ASSERT_EQ(7, task->getOutputPageId());

    // A store that cannot remove: the page stays, the removal is asked for again at the front.
    testing_util::LogCollector log("ork.orkcore.Task", log4cxx::Level::getWarn());
    stores.input->removeResult = code(0x890088c0);
    EXPECT_EQ(code(0x890088c0), task->onRemovePage(&stores));
    EXPECT_EQ(7, task->getInputPageId());
    EXPECT_EQ(7, task->getOutputPageId()) << "the output waits for the input";
    EXPECT_EQ((std::vector<std::string>{"delete at front"}), session->pager->texts());
    ASSERT_EQ(1u, log.messagesAt("WARN").size());
    EXPECT_EQ(0u, log.messagesAt("WARN")[0].find("Code[S35008]: PageStore:1"));

    stores.input->removeResult = 0;
    EXPECT_EQ(0, task->onRemovePage(&stores));
    EXPECT_FALSE(task->isPaged());
    EXPECT_TRUE(stores.input->pages.empty());
    EXPECT_TRUE(stores.output->pages.empty());
    EXPECT_EQ(0, task->onRemovePage(&stores)) << "nothing left to remove";
    EXPECT_EQ(3u, stores.input->removed.size() + stores.output->removed.size());
}

// A store without free blocks is warned about once, then only again after
// 999 writes of that kind have succeeded; other failures always warn. Every
// failure asks for the write again at the front.
class TaskStoreFullTest : public TaskPagingTest {
protected:
    void SetUp() override {
        TaskPagingTest::SetUp();
        ASSERT_EQ(0, vor::EventNotificationSingleton::instance()->init(""));
    }
    void TearDown() override { vor::EventNotificationSingleton::instance()->fini(); }

    // Pages a new task's input (or, complete, its output) out; the result.
    int32_t pageOut(bool output) {
        Ref<Task> task = submitTask(session.get(), ++taskId, "input");
        if (output) complete(task, "output");
        return task->onPage(&stores);
    }

    // The events the plug-in wrote with the id.
    size_t eventsWith(const char* id) {
        std::ifstream in(events);
        size_t count = 0;
        for (std::string line; std::getline(in, line);)
            if (line.find(std::string(" ") + id + " ") != std::string::npos) ++count;
        return count;
    }

    testing_util::TempDir dir;
    std::string events = dir.file("events.log");
    testing_util::ScopedEnv eventFile{"KELO_EVENT_FILE", events.c_str()};
    testing_util::ScopedEnv libDir{"ANK_LIBDIR", EVENT_PLUGIN_DIR};
    testing_util::ScopedEnv plugin{"ANK_EVENT_PLUGIN", (std::string(EVENT_PLUGIN_NAME) + "[ork]").c_str()};
    testing_util::ScopedEnv mask{"ANK_EVENT_MASK", nullptr};
    testing_util::LogCollector log{"ork.orkcore.Task", log4cxx::Level::getWarn()};
    VorTaskId taskId = 0;
};

TEST_F(TaskStoreFullTest, AFullStoreIsWarnedAboutOncePerStreak) {
    const int32_t FULL = code(0x890088bc);
    stores.input->writeResult = FULL;
    EXPECT_EQ(FULL, pageOut(false));
    EXPECT_EQ((std::vector<std::string>{"The input of task 1 of session 5 of application app1 could not be written: "
                                        "The store has no room for the message: it needs 3 blocks and found 1 free."}),
              log.messagesAt("WARN"));
    EXPECT_EQ(1u, eventsWith("75032"));
    EXPECT_EQ(FULL, pageOut(false));
    EXPECT_EQ(1u, log.messagesAt("WARN").size()) << "the store is still full";
    EXPECT_EQ((std::vector<std::string>{"write at front", "write at front"}), session->pager->texts());

    // Outputs count on their own.
    stores.output->writeResult = FULL;
    EXPECT_EQ(FULL, pageOut(true));
    EXPECT_EQ(2u, log.messagesAt("WARN").size());
    EXPECT_EQ(1u, eventsWith("75033"));

    // 998 good input writes are not enough to warn again, 999 are.
    stores.input->writeResult = 0;
    for (int i = 0; i < 998; ++i) ASSERT_EQ(0, pageOut(false));
    stores.input->writeResult = FULL;
    EXPECT_EQ(FULL, pageOut(false));
    EXPECT_EQ(2u, log.messagesAt("WARN").size());
    stores.input->writeResult = 0;
    EXPECT_EQ(0, pageOut(false));
    stores.input->writeResult = FULL;
    EXPECT_EQ(FULL, pageOut(false));
    EXPECT_EQ(3u, log.messagesAt("WARN").size());
    EXPECT_EQ(2u, eventsWith("75032"));

    // Any other failure warns the first time, then once a minute for the
    // session (a disk that stays full or read-only fails every retry), and
    // leaves the count alone.
    stores.input->writeResult = code(0x890088c3);
    EXPECT_EQ(code(0x890088c3), pageOut(false));
    EXPECT_EQ(code(0x890088c3), pageOut(false));
    EXPECT_EQ(4u, log.messagesAt("WARN").size());
    EXPECT_EQ(1, task_store::inputPageFullWarnings.load());
    EXPECT_EQ(3u, eventsWith("75032"));
    const std::vector<std::string> requests = session->pager->texts();
    EXPECT_EQ(7, std::count(requests.begin(), requests.end(), "write at front"));
    EXPECT_EQ(requests.size(), 7u);
}

// A failed input write asks the session to withdraw the task (a task not
// yet kept cannot keep its client waiting); a withdrawn task's write is not
// asked for again, nor does it hold the session's new tasks back, as no
// retry would end the hold. An output write never withdraws: the task was
// kept before.
TEST_F(TaskStoreFullTest, AFailedInputWriteAsksTheSessionToWithdrawTheTask) {
    const struct {
        const char* name;
        bool output;
        bool withdraws;
        size_t asked;
        size_t requests;
        bool holdsTasksBack;
    } cases[] = {
        {"input, withdrawn", false, true, 1, 0, false},
        {"input, kept", false, false, 1, 1, true},
        {"output", true, true, 0, 1, true},
    };
    const int32_t FULL = code(0x890088bc);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session = new FakeSession(5, true);
        session->withdraws = c.withdraws;
        stores.input->writeResult = c.output ? 0 : FULL;
        stores.output->writeResult = FULL;
        EXPECT_EQ(FULL, pageOut(c.output));
        ASSERT_EQ(c.asked, session->withdrawn.size());
        if (c.asked) {
            EXPECT_EQ("The store has no room for the message: it needs 3 blocks and found 1 free.",
                      session->withdrawn.front());
        }
        const std::vector<std::string> requests = session->pager->texts();
        EXPECT_EQ(c.requests, static_cast<size_t>(std::count(requests.begin(), requests.end(), "write at front")));
        ACE_CString reason;
        EXPECT_EQ(c.holdsTasksBack, session->storeWrites.failing(reason));
    }
}

TEST_F(TaskPagingTest, TheFullWarningCounterAdvances) {
    const struct {
        int32_t before;
        int32_t after;
    } cases[] = {{0, 0}, {1, 2}, {998, 999}, {999, 0}, {-3, -3}};
    for (const auto& c : cases) {
        std::atomic<int32_t> counter{c.before};
        task_store::advanceFullWarnings(counter);
        EXPECT_EQ(c.after, counter.load()) << c.before;
    }
}

}  // namespace
