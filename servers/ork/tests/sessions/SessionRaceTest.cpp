// Results that race the dispatch bookkeeping, a kill or another result for
// the same task, on real threads.
#include "testing/ErrorExpectations.h"
#include "testing/LogCollector.h"
#include "servers/ork/tests/SessionFixture.h"

#include <log4cxx/appenderskeleton.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using sessiontest::FakeTep;
using sessiontest::submit;

// The code a call raised, 0 when it raised nothing.
template <class Body>
int32_t raisedCode(Body body) {
    return raisedBy(body).code;
}

// A succeeded result for the task, handed to the session as the resource
// manager does: the test's own reference to the output block, for
// expectNothingLeft once no other thread reads the task.
ACE_Message_Block* answer(const Ref<ISSN>& session, const Ref<IVorTep>& tep, const Ref<ITask>& task) {
    TaskOutputItem* record = new TaskOutputItem();
    record->taskId = task->getId();
    record->data = new ACE_Message_Block(8);
    ACE_Message_Block* mine = record->data->duplicate();
    VorActionsInfo decision(SI_KEEP_ALIVE, WORKLOAD_SUCCEED, METHOD_INVOKE, 0);
    {
        Output output(task, record);
        session->onResult(0, tep, task, &output, &decision);
    }
    return mine;
}

// The session keeps an output block or releases it: a duplicate or raced
// result leaves no reference behind. Counted only after the threads are
// done, as a reader of the task holds a reference of its own for a while.
// Releases the test's reference.
void expectNothingLeft(const Ref<ITask>& task, ACE_Message_Block* mine) {
    if (!mine) return;
    ACE_Message_Block* held = task->getOutput();
    const bool kept = held && held->data_block() == mine->data_block();
    if (held) held->release();
    EXPECT_EQ(kept ? 2 : 1, mine->data_block()->reference_count()) << "the output block of task " << task->getId();
    mine->release();
}

// Holds the thread that logs a line starting with the prefix until released.
class LineGate {
public:
    LineGate(const char* loggerName, const std::string& prefix)
        : logger_(log4cxx::Logger::getLogger(loggerName)),
          previous_(logger_->getLevel()),
          appender_(std::make_shared<Appender>(prefix)) {
        logger_->setLevel(log4cxx::Level::getDebug());
        logger_->addAppender(appender_);
    }
    ~LineGate() {
        release();
        logger_->removeAppender(appender_);
        logger_->setLevel(previous_);
    }

    // Waits until a thread is held at the line.
    bool waitUntilHeld() {
        std::unique_lock<std::mutex> guard(appender_->lock);
        return appender_->changed.wait_for(guard, std::chrono::seconds(10), [this] { return appender_->held; });
    }
    void release() {
        std::lock_guard<std::mutex> guard(appender_->lock);
        appender_->open = true;
        appender_->changed.notify_all();
    }

private:
    struct Appender : public log4cxx::AppenderSkeleton {
        explicit Appender(const std::string& prefix) : prefix(prefix) {}
        void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
            if (event->getMessage().rfind(prefix, 0) != 0) return;
            std::unique_lock<std::mutex> guard(lock);
            held = true;
            changed.notify_all();
            changed.wait(guard, [this] { return open; });
        }
        void close() override {}
        bool requiresLayout() const override { return false; }

        std::string prefix;
        std::mutex lock;
        std::condition_variable changed;
        bool held = false;
        bool open = false;
    };

    log4cxx::LoggerPtr logger_;
    log4cxx::LevelPtr previous_;
    std::shared_ptr<Appender> appender_;
};

class SessionRaceTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        Request request;
        request.type = "Batch";
        session = create(request, 5);
    }

    // Submits a task and sends it to the instance: that task.
    Ref<ITask> runOne() {
        submit(session.get());
        bool removed = false;
        EXPECT_TRUE(SSNTestAccess::findAndExecuteTask(*session, tep.get(), removed, false));
        return tep->tasks.back();
    }

    Ref<SSN> session;
    Ref<FakeTep> tep{new FakeTep("t1", "h1", 4711)};
};

// The instance manager answers before enqueueTaskRequest has returned: the
// task must already be Running, or the result would be refused and lost.
TEST_F(SessionRaceTest, AResultBeforeTheSendHasReturnedCompletesTheTask) {
    submit(session.get());
    int32_t raised = -1;
    ACE_Message_Block* output = nullptr;
    tep->onEnqueue = [&](const Ref<ITask>& task) {
        tep->tasks.push_back(task);
        std::thread instanceManager(
            [&, task] { raised = raisedCode([&] { output = answer(session.get(), tep.get(), task); }); });
        instanceManager.join();
        return 0;
    };
    bool removed = false;
    // As a policy drives it: without the session lock.
    EXPECT_TRUE(SSNTestAccess::findAndExecuteTask(*session, tep.get(), removed, false));
    EXPECT_EQ(0, raised);
    Ref<ITask> task;
    ASSERT_EQ(0, session->getTask(1, task));
    EXPECT_EQ(TaskDone, task->getState());
    expectNothingLeft(task, output);
    EXPECT_EQ((std::vector<VorTaskId>{1}), SSNTestAccess::doneIds(*session));
    EXPECT_EQ(0, session->getNumRunning());
    EXPECT_EQ(1, session->getNumDone());
    ASSERT_EQ(1u, frontEnd->results.size());
    EXPECT_FALSE(frontEnd->results[0].failed);
}

// The result is past its first look at the task when the kill comes in.
TEST_F(SessionRaceTest, AResultThatLosesToAKillChangesNothing) {
    Ref<ITask> task = runOne();
    int32_t raised = -1;
    ACE_Message_Block* output = nullptr;
    {
        LineGate gate("ork.orkcore.SSN", "SSN::onResult Entered");
        std::thread instanceManager(
            [&] { raised = raisedCode([&] { output = answer(session.get(), tep.get(), task); }); });
        ASSERT_TRUE(gate.waitUntilHeld());
        EXPECT_TRUE(SSNTestAccess::killRunning(*session, task));
        gate.release();
        instanceManager.join();
    }
    EXPECT_EQ(0, raised);
    EXPECT_EQ(TaskCanceled, task->getState());
    expectNothingLeft(task, output);
    EXPECT_EQ(0, session->getNumRunning());
    EXPECT_EQ(0, session->getNumDone());
    EXPECT_EQ(1, session->getNumCanceled());
    EXPECT_TRUE(frontEnd->results.empty());
}

TEST_F(SessionRaceTest, ResultsAndKillsForOneTaskFromTwoThreadsCountItOnce) {
    const struct {
        const char* name;
        bool secondIsKill;
    } cases[] = {{"a result and a kill", true}, {"two results", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Request request;
        request.type = "Batch";
        request.sendAsap = false;
        session = create(request, 5);
        tep = new FakeTep("t1", "h1", 4711);
        for (int round = 0; round < 300; ++round) {
            Ref<ITask> task = runOne();
            std::atomic<int> ready(0);
            int32_t raised[2] = {-1, -1};
            ACE_Message_Block* outputs[2] = {nullptr, nullptr};
            auto go = [&ready] {
                ++ready;
                while (ready.load() < 2) std::this_thread::yield();
            };
            std::thread first([&] {
                go();
                raised[0] = raisedCode([&] { outputs[0] = answer(session.get(), tep.get(), task); });
            });
            std::thread second([&] {
                go();
                raised[1] = raisedCode([&] {
                    if (c.secondIsKill)
                        SSNTestAccess::killRunning(*session, task);
                    else
                        outputs[1] = answer(session.get(), tep.get(), task);
                });
            });
            first.join();
            second.join();
            for (ACE_Message_Block* output : outputs) expectNothingLeft(task, output);
            tep->forget(task);
            ASSERT_EQ(0, raised[0]) << "round " << round;
            ASSERT_EQ(0, raised[1]) << "round " << round;
            ASSERT_EQ(0, session->getNumRunning()) << "round " << round;
            ASSERT_EQ(round + 1, session->getNumDone() + session->getNumCanceled()) << "round " << round;
        }
    }
}

}  // namespace
