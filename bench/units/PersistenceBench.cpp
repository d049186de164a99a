// The session manager's persistence workers on files in a fresh folder:
// 384-byte task records journaled into a default "JournalingTasks" store,
// with write-through (flushDataAsap) off and on, and 4 KiB task inputs paged
// out to a default "PagingTasksInput" store and back in.
//
//   bench_persistence [--quick]
//
// Aim: 100,000 journal records per second without write-through. A
// benchmark, not a test: it prints figures and never fails on them.
#include "servers/ork/persistence/JournalingManager.h"
#include "servers/ork/persistence/PagingManager.h"

#include "base/KeloI18n.h"
#include "profile/PagingAttributes.h"
#include "testing/StoreProfile.h"
#include "testing/TempDir.h"

#include <ace/Message_Block.h>
#include <log4cxx/logger.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Writes its record into the task journal: a new block on the first call.
class TaskRecord : public IJournalable {
public:
    explicit TaskRecord(const std::string& bytes) : bytes_(bytes) {}

    int32_t onJournal(ISwimLookupService* lookup, IJERequestAcceptor*) override {
        Ref<ISwapImageManager> store;
        if (lookup->getSwim("JournalingTasks", store) < 0) return -1;
        ACE_Message_Block record(const_cast<char*>(bytes_.data()), bytes_.size());
        record.wr_ptr(bytes_.size());
        return store->write(&record, static_cast<uint32_t>(bytes_.size()), PagingAttributes(true), handle_);
    }
    int32_t onRemoveJournal(ISwimLookupService*, IJERequestAcceptor*) override { return 0; }

private:
    const std::string& bytes_;
    uint64_t handle_ = ISwapImageManager::NO_ENTRY;
};

// A task input paged out and back in; counts what was done.
class TaskInput : public IPagable {
public:
    TaskInput(const std::string& bytes, std::atomic<int>& done) : bytes_(bytes), done_(done) {}

    int32_t onPage(ISwimLookupService* lookup) override {
        Ref<ISwapImageManager> store;
        int32_t result = lookup->getSwim("PagingTasksInput", store);
        if (result >= 0) {
            ACE_Message_Block input(const_cast<char*>(bytes_.data()), bytes_.size());
            input.wr_ptr(bytes_.size());
            result = store->write(&input, static_cast<uint32_t>(bytes_.size()), PagingAttributes(true), handle_);
        }
        ++done_;
        return result;
    }
    int32_t onRetrievePage(ISwimLookupService* lookup) override {
        Ref<ISwapImageManager> store;
        int32_t result = lookup->getSwim("PagingTasksInput", store);
        ACE_Message_Block* input = nullptr;
        if (result >= 0) result = store->read(handle_, &input, "normal");
        if (input) input->release();
        ++done_;
        return result;
    }
    int32_t onRemovePage(ISwimLookupService*) override { return 0; }

private:
    const std::string& bytes_;
    std::atomic<int>& done_;
    uint64_t handle_ = ISwapImageManager::NO_ENTRY;
};

const std::vector<ACE_CString> JOURNALS = {"JournalingSessions", "JournalingTasks", "JournalingSessionTagConfig"};

// Records per second of count first writes, from the first request to the
// end of cleanup (the worker handles everything queued before it ends).
double journalRate(int count, bool writeThrough) {
    testing_util::TempDir folder;
    Ref<IJERequestAcceptor> manager = createJournalingManager(
        JOURNALS, store_test::profileWithStoresIn(folder.path(), {},
                                                  writeThrough ? "flushDataAsap=\"true\"" : "flushDataAsap=\"false\""));
    const std::string bytes(384, 'r');
    std::vector<Ref<IJournalable>> records;
    for (int k = 0; k < count; ++k) records.push_back(new TaskRecord(bytes));
    manager->startup();
    const Clock::time_point start = Clock::now();
    for (const Ref<IJournalable>& record : records) manager->queueRequest(record, true);
    manager->cleanup(true);
    return count / seconds(Clock::now() - start);
}

void waitFor(const std::atomic<int>& done, int count) {
    while (done < count) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// Pages per second of count page-outs, then of their page-ins.
void pagingRates(int count, double& out, double& in) {
    testing_util::TempDir folder;
    Ref<IPERequestAcceptor> manager =
        createPagingManager({"PagingTasksInput"}, store_test::profileWithStoresIn(folder.path()));
    const std::string bytes(4096, 'i');
    std::atomic<int> done{0};
    std::vector<Ref<IPagable>> inputs;
    for (int k = 0; k < count; ++k) inputs.push_back(new TaskInput(bytes, done));
    manager->startup();
    int64_t id = 0;
    Clock::time_point start = Clock::now();
    for (const Ref<IPagable>& input : inputs) manager->requestWrite(input, id, true);
    waitFor(done, count);
    out = count / seconds(Clock::now() - start);
    start = Clock::now();
    for (const Ref<IPagable>& input : inputs) manager->requestRead(input, id, true);
    waitFor(done, 2 * count);
    in = count / seconds(Clock::now() - start);
    manager->cleanup(true);
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    KeloI18n::instance()->init(0, nullptr);
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getWarn());
    const int records = quick ? 20000 : 200000;
    const int flushed = quick ? 1000 : 5000;
    const int pages = quick ? 5000 : 50000;

    const double plain = journalRate(records, false);
    std::printf("journal, 384-byte task records, write-through off: %9.0f records/s (%d records; aim 100000)\n",
                plain, records);
    const double through = journalRate(flushed, true);
    std::printf("journal, 384-byte task records, write-through on:  %9.0f records/s (%d records)\n", through,
                flushed);
    double out = 0, in = 0;
    pagingRates(pages, out, in);
    std::printf("paging, 4 KiB task inputs, page-out:                %9.0f pages/s (%d pages)\n", out, pages);
    std::printf("paging, 4 KiB task inputs, page-in:                 %9.0f pages/s (%d pages)\n", in, pages);
    return 0;
}
