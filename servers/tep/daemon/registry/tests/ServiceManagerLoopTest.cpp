#include "testing/Eventually.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "testing/RunInChild.h"
#include "servers/tep/daemon/brokers/ServiceBroker.h"
#include "servers/tep/daemon/registry/ServiceManager.h"
#include "servers/tep/daemon/settings/TepEnvironment.h"
#include "testing/TepDoubles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace tep;
using testing_util::eventually;
using testing_util::LogCollector;

namespace {

using Clock = std::chrono::steady_clock;

class RecordingTarget : public ServiceEvent {
public:
    void timerHandler(int32_t timerId) override {
        std::lock_guard<std::mutex> guard(lock_);
        ++count_;
        firedId_ = timerId;
        thread_ = std::this_thread::get_id();
        at_ = Clock::now();
    }
    int count() {
        std::lock_guard<std::mutex> guard(lock_);
        return count_;
    }

    std::mutex lock_;
    int count_ = 0;
    int32_t firedId_ = -1;
    std::thread::id thread_;
    Clock::time_point at_;
};

// The event loop runs on the thread that calls run, as the main thread of
// the instance manager does; this program's one test runs it on its own
// main thread.
TEST(ServiceManagerLoopTest, TimersExpireOnTheLoopThreadUntilShutdownEndsTheLoop) {
    // The manager is the process's one, and a shut-down one stays so: each
    // run of the case has a child process of its own.
    testing_util::runInChild([] {
        setenv("KELO_HOME", "/k", 1);
        ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr));
        ServiceManager& manager = *ServiceManager::instance();
        testing_util::LinkDouble link;
        manager.setOrkHandler(&link);
        // Before init no reactor is bound: no timer can be armed.
        EXPECT_EQ(-1, manager.getEventHandler().startTimer(10, nullptr));
        ASSERT_EQ(0, manager.init("tep-1", "tranzo:TCPIPv4||127.0.0.1:1", "tep"));
        EXPECT_EQ("tep", std::string(TepEnvironment::instance().getTepStartCmd().c_str()));
        LogCollector log("tep.frontend.ServiceManager", log4cxx::Level::getDebug());

        EventHandler& timers = manager.getEventHandler();
        RecordingTarget target;
        const Clock::time_point armed = Clock::now();
        const int32_t withoutTarget = timers.startTimer(0, nullptr);
        const int32_t id = timers.startTimer(1500, &target);
        ASSERT_GE(withoutTarget, 0);
        ASSERT_GT(id, withoutTarget);

        std::atomic<int> cancelAfterExpiry(-2);
        std::atomic<size_t> pendingAfterExpiry(99);
        std::thread helper([&] {
            if (eventually([&] { return target.count() > 0; }, 5000)) {
                // Both entries are gone once their timers expired.
                EXPECT_TRUE(eventually([&] { return timers.pendingTimers() == 0; }, 1000));
                pendingAfterExpiry = timers.pendingTimers();
                cancelAfterExpiry = timers.cancelTimer(id);
            }
            manager.shutdown(7);
            manager.shutdown(0);
        });
        const std::thread::id loopThread = std::this_thread::get_id();
        EXPECT_EQ(0, manager.run());
        helper.join();

        std::lock_guard<std::mutex> guard(target.lock_);
        EXPECT_EQ(1, target.count_);
        EXPECT_EQ(id, target.firedId_);
        EXPECT_EQ(loopThread, target.thread_);
        const long after = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(target.at_ - armed).count());
        EXPECT_GE(after, 1490);
        EXPECT_LT(after, 3000);
        EXPECT_EQ(0u, pendingAfterExpiry.load());
        EXPECT_EQ(0, cancelAfterExpiry.load());
        EXPECT_TRUE(manager.isShuttingDown());
        EXPECT_TRUE(log.contains("DEBUG", "Exit event loop"));
        EXPECT_TRUE(log.contains("DEBUG", "Exit error: 7"));
        EXPECT_FALSE(log.contains("DEBUG", "Exit error: 0"));

        manager.fini();
        manager.setOrkHandler(nullptr);
    });
}

}  // namespace

namespace {

// A stop signal waiting for the watcher already counts as a stop under way,
// so that a link the session manager closes at the same stop is no error.
TEST(ServiceManagerStoppingTest, APendingStopSignalIsAStopUnderWay) {
    testing_util::runInChild([] {
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGTERM);
        ASSERT_EQ(0, pthread_sigmask(SIG_BLOCK, &stop, nullptr));
        ServiceManager* manager = ServiceManager::instance();
        EXPECT_FALSE(manager->isStopping());
        ASSERT_EQ(0, ::kill(::getpid(), SIGTERM));
        EXPECT_TRUE(manager->isStopping()) << "a stop signal waits for the watcher";
        int taken = 0;
        ASSERT_EQ(0, sigwait(&stop, &taken));
        EXPECT_EQ(SIGTERM, taken);
        EXPECT_FALSE(manager->isStopping()) << "taken, and not yet noted";
        manager->noteStopAsked();
        EXPECT_TRUE(manager->isStopping());
        EXPECT_FALSE(manager->isShuttingDown());
    });
}

}  // namespace

namespace {

// A broker that tells when it is deleted: with it go its service's adaptor
// and the thread that reads the service's output, which nothing else joins.
class CountedBroker : public ServiceBroker {
public:
    CountedBroker(const ACE_CString& key, uint32_t count, IBrokerOwner& owner, std::atomic<int>& deleted)
        : ServiceBroker(key, count, owner), deleted_(deleted) {}
    ~CountedBroker() override { ++deleted_; }

private:
    std::atomic<int>& deleted_;
};

TEST(ServiceManagerFiniTest, FiniDeletesEveryBrokerOnceItsThreadHasEnded) {
    testing_util::runInChild([] {
        setenv("KELO_HOME", "/k", 1);
        ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr));
        ServiceManager& manager = *ServiceManager::instance();
        testing_util::LinkDouble link;
        manager.setOrkHandler(&link);
        std::atomic<int> deleted(0);
        manager.setBrokerMaker([&deleted](const ACE_CString& key, uint32_t count, IBrokerOwner& owner) -> ServiceBroker* {
            return new CountedBroker(key, count, owner, deleted);
        });
        ASSERT_EQ(0, manager.init("tep-1", "tranzo:TCPIPv4||127.0.0.1:1", "tep"));
        ServiceBroker* first = manager.getServiceBroker("");
        ServiceBroker* second = manager.getServiceBroker("");
        ASSERT_NE(nullptr, first);
        ASSERT_NE(nullptr, second);
        const ACE_CString key = first->getKey();

        manager.fini();
        EXPECT_EQ(2, deleted.load());
        EXPECT_EQ(nullptr, manager.getServiceBroker(key)) << "the registry holds no deleted broker";
        manager.setOrkHandler(nullptr);
    });
}

}  // namespace
