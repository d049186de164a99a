// The worker pool: the queue order by priority (FIFO among equals), items
// running one at a time, the start barrier and the stop that lets every
// item queued before it run.
#include "servers/repositoryService/bax/RepositoryWorkerPool.h"
#include "servers/repositoryService/bax/Work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the items of one test saw, in order.
struct Journal {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> lines;
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};

    void add(const std::string& line) {
        std::lock_guard<std::mutex> guard(lock);
        lines.push_back(line);
        changed.notify_all();
    }
    bool waitFor(size_t count) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(60), [&] { return lines.size() >= count; });
    }
};

// Records its start and end; a gate holds it inside process until opened.
class RecordingWork : public Work {
public:
    RecordingWork(Journal& journal, std::string name, int32_t priority, bool readOnly = true,
                  std::shared_ptr<std::atomic<bool>> gate = nullptr)
        : journal_(journal), name_(std::move(name)), priority_(priority), readOnly_(readOnly), gate_(std::move(gate)) {}

    void process() override {
        if (journal_.running.fetch_add(1) != 0) journal_.overlaps.fetch_add(1);
        journal_.add("start " + name_);
        while (gate_ && !gate_->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Long enough for a second worker to overlap if the lock let it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        journal_.running.fetch_sub(1);
        journal_.add("end " + name_);
    }
    int32_t priority() const override { return priority_; }
    bool isReadOnly() const override { return readOnly_; }

private:
    Journal& journal_;
    std::string name_;
    int32_t priority_;
    bool readOnly_;
    std::shared_ptr<std::atomic<bool>> gate_;
};

void queue(RepositoryWorkerPool& pool, Work* work) { ASSERT_GE(pool.queueWork(RepositoryWorkerPool::entryFor(work)), 0); }

std::vector<std::string> starts(const Journal& journal) {
    std::vector<std::string> order;
    for (const std::string& line : journal.lines)
        if (line.rfind("start ", 0) == 0) order.push_back(line.substr(6));
    return order;
}

// A cancel (4) queued behind three installs (1) runs before them, a list
// (3) next; equal priorities keep their order; all while a slow item runs.
TEST(RepositoryWorkerPoolTest, HigherPrioritiesOvertakeAndEqualsKeepTheirOrder) {
    Journal journal;
    RepositoryWorkerPool pool;
    ASSERT_EQ(0, pool.start(9));
    auto gate = std::make_shared<std::atomic<bool>>(false);
    queue(pool, new RecordingWork(journal, "slow", 2, false, gate));
    ASSERT_TRUE(journal.waitFor(1));
    for (const char* name : {"install1", "install2", "install3"}) queue(pool, new RecordingWork(journal, name, 1));
    queue(pool, new RecordingWork(journal, "list", 3));
    queue(pool, new RecordingWork(journal, "cancel", 4));
    queue(pool, new RecordingWork(journal, "status", 3));
    gate->store(true);
    pool.stop();
    // The one entry a worker took while "slow" ran goes next: it left the
    // queue already, the highest of what was queued when that worker woke
    // (install1, or a later one on a slow machine). The rest were all queued
    // when "slow" ended: they go by priority, equals in their order.
    std::vector<std::string> order = starts(journal);
    ASSERT_EQ(7u, order.size());
    std::vector<std::string> expected{"slow", "cancel", "list", "status", "install1", "install2", "install3"};
    auto early = std::find(expected.begin(), expected.end(), order[1]);
    ASSERT_NE(expected.end(), early) << order[1];
    expected.erase(early);
    order.erase(order.begin() + 1);
    EXPECT_EQ(expected, order);
    EXPECT_EQ(0, journal.overlaps.load());
}

// Read-only items take the run lock as readers, which is not shared.
TEST(RepositoryWorkerPoolTest, ReadOnlyItemsNeverOverlap) {
    Journal journal;
    RepositoryWorkerPool pool;
    ASSERT_EQ(0, pool.start(9));
    for (int i = 0; i < 12; ++i) queue(pool, new RecordingWork(journal, "read" + std::to_string(i), 3, i % 4 != 0));
    pool.stop();
    EXPECT_EQ(24u, journal.lines.size());
    EXPECT_EQ(0, journal.overlaps.load());
    for (size_t i = 0; i + 1 < journal.lines.size(); i += 2)
        EXPECT_EQ(journal.lines[i].substr(6), journal.lines[i + 1].substr(4)) << "interleaved at " << i;
}

// Counts the workers that entered svc before any item ran.
class CountingPool : public RepositoryWorkerPool {
public:
    int svc() override {
        entered.fetch_add(1);
        return RepositoryWorkerPool::svc();
    }
    std::atomic<int> entered{0};
};

class CountWork : public Work {
public:
    CountWork(CountingPool& pool, std::atomic<int>& seen) : pool_(pool), seen_(seen) {}
    void process() override { seen_.store(pool_.entered.load()); }

private:
    CountingPool& pool_;
    std::atomic<int>& seen_;
};

TEST(RepositoryWorkerPoolTest, NoItemRunsBeforeEveryWorkerStarted) {
    CountingPool pool;
    std::atomic<int> seen{-1};
    // Queued before the threads exist: the first worker could take it at once.
    queue(pool, new CountWork(pool, seen));
    ASSERT_EQ(0, pool.start(9));
    pool.stop();
    EXPECT_EQ(9, seen.load());
}

// Everything queued before the stop runs; the hang-up message goes to the
// tail, so even low priorities queued before it are not lost.
TEST(RepositoryWorkerPoolTest, AStopRunsEveryItemQueuedBeforeIt) {
    Journal journal;
    RepositoryWorkerPool pool;
    ASSERT_EQ(0, pool.start(9));
    auto gate = std::make_shared<std::atomic<bool>>(false);
    queue(pool, new RecordingWork(journal, "first", 1, true, gate));
    ASSERT_TRUE(journal.waitFor(1));
    for (int i = 0; i < 5; ++i) queue(pool, new RecordingWork(journal, "item" + std::to_string(i), i % 3));
    std::thread stopper([&] { pool.stop(); });
    gate->store(true);
    stopper.join();
    EXPECT_EQ(12u, journal.lines.size());
    EXPECT_EQ(0u, pool.msg_queue()->message_count() > 1 ? 1u : 0u);
}

}  // namespace
