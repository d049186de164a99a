// Reading a paged-out message back: the reader asks the paging manager and
// waits; the test thread acts as the paging worker and runs the page-in.
#include "servers/ork/tests/TaskDoubles.h"

#include "testing/ErrorExpectations.h"
#include "testing/Eventually.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using namespace tasktest;

// What a reader got: the result code, the bytes ("<none>" for none) and the
// error's arguments.
struct ReadResult {
    int32_t code = 0;
    std::string bytes;
    std::vector<std::string> arguments;
};

std::future<ReadResult> readInput(const Ref<Task>& task) {
    return std::async(std::launch::async, [task] {
        ReadResult result;
        ACE_Message_Block* input = nullptr;
        result.code = task->getInput(input);
        result.bytes = takeBytes(input);
        result.arguments = lastError().arguments;
        return result;
    });
}

std::future<ReadResult> readOutput(const Ref<Task>& task) {
    return std::async(std::launch::async, [task] {
        ReadResult result;
        RaisedError raised = raisedBy([&] { result.bytes = takeBytes(task->getOutput()); });
        result.code = raised.code;
        result.arguments = raised.arguments;
        return result;
    });
}

class TaskReadBackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }

    // A task of the session in paging mode 2 whose input is in the input
    // store and no longer in memory.
    Ref<Task> taskWithPagedInput(VorTaskId id = 3) {
        Ref<Task> task = submitTask(session.get(), id, "the input bytes", 2);
        EXPECT_EQ(0, task->onPage(&stores));
        EXPECT_TRUE(TaskTestAccess::inputPagedOnly(*task));
        return task;
    }

    // A complete task whose output is in the output store and no longer in memory.
    Ref<Task> taskWithPagedOutput() {
        Ref<Task> task = taskWithPagedInput();
        task->setState(TaskRunning);
        task->setOutput(blockOf("the output bytes"));
        task->setState(TaskDone);
        EXPECT_EQ(0, task->onPage(&stores));
        EXPECT_FALSE(TaskTestAccess::outputInMemory(*task));
        return task;
    }

    // Waits for the n-th paging request and answers it as the worker does.
    int32_t serveRequest(const Ref<Task>& task, size_t n) {
        EXPECT_TRUE(session->pager->waitForRequests(n));
        return task->onRetrievePage(&stores);
    }

    Ref<FakeSession> session{new FakeSession(5, false)};
    StoreLookup stores;
};

TEST_F(TaskReadBackTest, APagedOutInputIsReadBackForItsReaderAndDroppedAgain) {
    Ref<Task> task = taskWithPagedInput();
    std::future<ReadResult> reader = readInput(task);
    EXPECT_EQ(0, serveRequest(task, 1));
    ReadResult read = reader.get();
    EXPECT_EQ(0, read.code);
    EXPECT_EQ("the input bytes", read.bytes);
    EXPECT_EQ((std::vector<std::string>{"read at back"}), session->pager->texts());
    EXPECT_EQ((std::vector<std::string>{"7 sync"}), stores.input->reads);
    // Mode 2: the input was handed out and is only in its store again.
    EXPECT_TRUE(TaskTestAccess::inputPagedOnly(*task));
    EXPECT_FALSE(TaskTestAccess::inputRetrievePending(*task));
}

TEST_F(TaskReadBackTest, AFailedReadFailsThatReadBackOnly) {
    testing_util::LogCollector log("ork.orkcore.Task", log4cxx::Level::getWarn());
    Ref<Task> task = taskWithPagedInput();
    stores.input->readResult = code(0x890088c3);

    std::future<ReadResult> failing = readInput(task);
    EXPECT_EQ(code(0x890088c3), serveRequest(task, 1));
    ReadResult read = failing.get();
    EXPECT_EQ(code(0xc9007d2b), read.code);
    EXPECT_EQ((std::vector<std::string>{"3", "5"}), read.arguments);
    EXPECT_EQ("<none>", read.bytes);
    EXPECT_TRUE(TaskTestAccess::retrieveFailed(*task));
    ASSERT_EQ(1u, log.messagesAt("WARN").size());
    EXPECT_EQ(0u, log.messagesAt("WARN")[0].find("The input of task 3 of session 5 of application app1 could not be "
                                                   "read: "));

    // The next read-back that the store serves succeeds.
    stores.input->readResult = 0;
    std::future<ReadResult> served = readInput(task);
    EXPECT_EQ(0, serveRequest(task, 2));
    read = served.get();
    EXPECT_EQ(0, read.code);
    EXPECT_EQ("the input bytes", read.bytes);
    EXPECT_FALSE(TaskTestAccess::retrieveFailed(*task));
}

TEST_F(TaskReadBackTest, AnOutputThatCannotBeReadIsNotTakenForNoOutput) {
    testing_util::LogCollector log("ork.orkcore.Task", log4cxx::Level::getWarn());
    Ref<Task> task = taskWithPagedOutput();
    stores.output->readResult = code(0x890088c3);
    std::future<ReadResult> failing = readOutput(task);
    EXPECT_EQ(code(0x890088c3), serveRequest(task, 1));
    ReadResult read = failing.get();
    EXPECT_EQ(code(0xc9007d2b), read.code);
    EXPECT_EQ((std::vector<std::string>{"3", "5"}), read.arguments);
    ASSERT_EQ(1u, log.messagesAt("WARN").size());
    EXPECT_EQ(0u, log.messagesAt("WARN")[0].find("The output of task 3 of session 5 of application app1 could not be "
                                                   "read: "));

    stores.output->readResult = 0;
    std::future<ReadResult> served = readOutput(task);
    EXPECT_EQ(0, serveRequest(task, 2));
    read = served.get();
    EXPECT_EQ(0, read.code);
    EXPECT_EQ("the output bytes", read.bytes);

    // A task that has no output answers null at once.
    Ref<Task> running = submitTask(session.get(), 4, "in", 2);
    EXPECT_EQ("<none>", readOutput(running).get().bytes);
    EXPECT_EQ(2u, session->pager->texts().size());
}

// The page-in wakes its reader whatever happens, and the reader tells the
// three outcomes apart.
TEST_F(TaskReadBackTest, EveryPageInWakesItsReader) {
    const struct {
        const char* name;
        bool storeMissing;
        int32_t readResult;
        int32_t pageInResult;
        int32_t readerResult;
    } cases[] = {
        {"a store missing", true, 0, 0, code(0xc9007d2b)},
        {"a good read", false, 0, 0, 0},
        {"a failed read", false, code(0x890088c3), code(0x890088c3), code(0xc9007d2b)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session = new FakeSession(5, false);
        stores.output = new PageStore();
        Ref<Task> task = taskWithPagedInput();
        stores.input->readResult = c.readResult;
        if (c.storeMissing) stores.output = nullptr;
        std::future<ReadResult> reader = readInput(task);
        EXPECT_EQ(c.pageInResult, serveRequest(task, 1));
        EXPECT_EQ(c.readerResult, reader.get().code);
        stores.input->readResult = 0;
    }
}

// The input's page is removed when the output of a complete task of a
// session that cannot recover is paged; a read-back asked for just before
// finds nothing to read and leaves its request standing.
TEST_F(TaskReadBackTest, APageInWithoutAPageLeavesItsRequestStanding) {
    Ref<Task> task = taskWithPagedInput();
    task->setState(TaskRunning);
    task->setOutput(blockOf("out"));
    task->setState(TaskDone);
    std::future<ReadResult> reader = readInput(task);
    ASSERT_TRUE(session->pager->waitForRequests(1));
    EXPECT_EQ(0, task->onPage(&stores));
    EXPECT_EQ(-1, task->getInputPageId());
    EXPECT_EQ(0, task->onRetrievePage(&stores));
    EXPECT_EQ(code(0xc9007d2b), reader.get().code);
    EXPECT_TRUE(TaskTestAccess::inputRetrievePending(*task));
    EXPECT_TRUE(stores.input->reads.empty());
}

TEST_F(TaskReadBackTest, ReadersOfTheInputAndTheOutputAreBothServed) {
    session = new FakeSession(5, true);
    Ref<Task> task = taskWithPagedOutput();
    // A recoverable session keeps the input's page.
    EXPECT_TRUE(TaskTestAccess::inputPagedOnly(*task));
    std::future<ReadResult> input = readInput(task);
    std::future<ReadResult> output = readOutput(task);
    ASSERT_TRUE(session->pager->waitForRequests(2));
    EXPECT_EQ(0, task->onRetrievePage(&stores));
    EXPECT_EQ("the input bytes", input.get().bytes);
    EXPECT_EQ("the output bytes", output.get().bytes);
    // The second request finds both served.
    EXPECT_EQ(0, task->onRetrievePage(&stores));
    EXPECT_EQ(1u, stores.input->reads.size());
    EXPECT_EQ(1u, stores.output->reads.size());
}

// In mode 2 the first reader to wake drops the input again; the second asks
// for it once more instead of failing.
TEST_F(TaskReadBackTest, TwoReadersOfOnePagedInputBothGetIt) {
    Ref<Task> task = taskWithPagedInput();
    std::future<ReadResult> first = readInput(task);
    std::future<ReadResult> second = readInput(task);
    EXPECT_EQ(0, serveRequest(task, 2));
    // The reader that woke second may ask again; each request is served
    // until both have their input.
    auto ready = [](std::future<ReadResult>& reader) {
        return reader.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    for (size_t served = 2; !(ready(first) && ready(second)); ++served) {
        ASSERT_TRUE(testing_util::eventually(
            [&] { return (ready(first) && ready(second)) || session->pager->texts().size() > served; }));
        if (session->pager->texts().size() > served) {
            EXPECT_EQ(0, task->onRetrievePage(&stores));
        }
    }
    EXPECT_EQ("the input bytes", first.get().bytes);
    EXPECT_EQ("the input bytes", second.get().bytes);
    EXPECT_TRUE(TaskTestAccess::inputPagedOnly(*task));
}

// A request the paging manager refuses, or queues nowhere because its queue
// is full, fails the reader at once instead of leaving it waiting.
TEST_F(TaskReadBackTest, ARefusedReadRequestFailsTheReaderAtOnce) {
    Ref<Task> task = taskWithPagedInput();
    session->pager->result = code(0x81000001);
    ReadResult read = readInput(task).get();
    EXPECT_EQ(code(0x81000001), read.code);
    EXPECT_EQ((std::vector<std::string>{"queue closed"}), read.arguments);
    EXPECT_FALSE(TaskTestAccess::inputRetrievePending(*task));
    RaisedError raised = raisedBy([&] { takeBytes(task->getOutput()); });
    EXPECT_EQ(0, raised.code) << "no output, nothing asked";

    session->pager->result = 0;
    session->pager->full = true;
    read = readInput(task).get();
    EXPECT_EQ(code(0xc9007d2b), read.code);
    EXPECT_EQ((std::vector<std::string>{"3", "5"}), read.arguments);
    EXPECT_FALSE(TaskTestAccess::inputRetrievePending(*task));

    Ref<Task> done = taskWithPagedOutput();
    EXPECT_EQ(code(0xc9007d2b), readOutput(done).get().code);
}

}  // namespace
