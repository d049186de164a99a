// One service broker of the instance manager, with a service double that
// answers each invocation at once: how many tasks per second the broker
// runs, and how long a task takes from ServiceManager::handleOrkRequest to
// the service's invoke call.
//
//   bench_tep_broker [tasks for throughput] [tasks for latency]

#include "servers/tep/daemon/brokers/ServiceBroker.h"
#include "servers/tep/daemon/registry/ServiceManager.h"
#include "servers/tep/daemon/settings/TaskProperty.h"
#include "testing/TepDoubles.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Notes when each task reaches the service; task ids index the table.
class TimingAdaptor : public testing_util::AdaptorDouble {
public:
    explicit TimingAdaptor(size_t tasks) : reached_(tasks + 1), count_(0) {}

    int32_t invokeService(tep::SessionProperty*, tep::TaskProperty& task, tep::ServiceProperty&, int32_t) override {
        reached_[task.getTaskId()] = Clock::now();
        count_.fetch_add(1, std::memory_order_release);
        return 0;
    }

    Clock::time_point reached(uint32_t task) const { return reached_[task]; }
    uint64_t count() const { return count_.load(std::memory_order_acquire); }

private:
    std::vector<Clock::time_point> reached_;
    std::atomic<uint64_t> count_;
};

double microseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

void waitFor(const TimingAdaptor& adaptor, uint64_t count) {
    while (adaptor.count() < count)
        std::this_thread::yield();
}

}  // namespace

int main(int argc, char** argv) {
    const uint32_t throughputTasks = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 200000;
    const uint32_t latencyTasks = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 20000;
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getWarn());

    tep::ServiceManager& manager = *tep::ServiceManager::instance();
    testing_util::LinkDouble link;
    link.countOnly(true);
    manager.setOrkHandler(&link);
    tep::ServiceBroker* broker = manager.getServiceBroker("");
    if (broker == nullptr) {
        std::fprintf(stderr, "no broker\n");
        return 1;
    }
    const ACE_CString key = broker->getKey();
    TimingAdaptor adaptor(static_cast<size_t>(throughputTasks) + latencyTasks);
    testing_util::StateDouble state(broker, &adaptor);
    broker->setServiceState(&state);
    if (manager.handleOrkRequest(key, testing_util::allocateCommand()) != 0) return 1;

    // Throughput: every task queued at once.
    std::vector<Clock::time_point> queued(static_cast<size_t>(throughputTasks) + latencyTasks + 1);
    const Clock::time_point start = Clock::now();
    for (uint32_t task = 1; task <= throughputTasks; ++task) {
        queued[task] = Clock::now();
        if (manager.handleOrkRequest(key, testing_util::enqueueCommand(1, task)) != 0) return 1;
    }
    waitFor(adaptor, throughputTasks);
    const double seconds = std::chrono::duration<double>(adaptor.reached(throughputTasks) - start).count();

    // Latency: one task at a time, the next once the last reached the service.
    std::vector<double> latencies;
    latencies.reserve(latencyTasks);
    for (uint32_t i = 1; i <= latencyTasks; ++i) {
        const uint32_t task = throughputTasks + i;
        queued[task] = Clock::now();
        if (manager.handleOrkRequest(key, testing_util::enqueueCommand(1, task)) != 0) return 1;
        waitFor(adaptor, task);
        latencies.push_back(microseconds(adaptor.reached(task) - queued[task]));
    }
    std::sort(latencies.begin(), latencies.end());
    const double median = latencies.empty() ? 0 : latencies[latencies.size() / 2];
    const double p99 = latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100];

    std::printf("tasks queued at once: %u, %.0f tasks per second\n", throughputTasks, throughputTasks / seconds);
    std::printf("tasks one at a time: %u, handleOrkRequest to invoke: median %.1f us, 99th percentile %.1f us\n",
                latencyTasks, median, p99);
    std::printf("results passed to the manager link: %llu\n", static_cast<unsigned long long>(link.count()));

    broker->release();
    manager.setOrkHandler(nullptr);
    return 0;
}
