#ifndef RESOURCE_TESTS_RESOURCETESTSUPPORT_H
#define RESOURCE_TESTS_RESOURCETESTSUPPORT_H

#include "testing/FakeRud.h"
#include "base/KeloI18n.h"
#include "resource/OrkRUDResManager.h"
#include "base/VorException.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace resource_test {

// A resource manager of its own for each test, whose timers are only
// recorded: ids count from 0, nothing runs, and stopping the periodic
// service is counted instead of done. Cleaned up when it goes.
class TestResManager : public RUDResManager {
public:
    struct Timer {
        bool housekeeping;
        uint32_t seconds;
        long id;
    };

    ~TestResManager() override { cleanup(); }

    // States a registration never makes (no consumer object, no handle, a null entry).
    using RUDResManager::storeConsumerState;

    std::vector<Timer> scheduled() {
        std::lock_guard<std::mutex> guard(mutex_);
        return scheduled_;
    }
    std::vector<long> cancelled() {
        std::lock_guard<std::mutex> guard(mutex_);
        return cancelled_;
    }
    int stops() {
        std::lock_guard<std::mutex> guard(mutex_);
        return stops_;
    }
    // The seconds of every housekeeping (or refresh) registration, in order.
    std::vector<uint32_t> periods(bool housekeeping);
    // Housekeeping registrations not cancelled.
    size_t liveHousekeepingTimers();

    // The first housekeeping registration waits until a second one arrives
    // or the time is up; tells when it has begun to wait.
    void holdFirstHousekeeping(int waitMs);
    bool waitUntilHeld();

protected:
    long scheduleTimer(void (RUDResManager::*method)(), uint32_t seconds) override;
    void cancelTimer(long timerId) override;
    void stopTimers() override;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Timer> scheduled_;
    std::vector<long> cancelled_;
    int stops_ = 0;
    long nextId_ = 0;
    int holdMs_ = 0;
    bool held_ = false;
};

// The fake orchestration library with a fresh script and trace, the
// catalogue ready, and the thread's last error cleared.
class FakeRudTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }
    void SetUp() override {
        ASSERT_TRUE(testing_util::FakeRud::loaded()) << "run with LD_LIBRARY_PATH naming the fake orchestration library";
        vor::setLastError(nullptr);
    }

    // Takes the thread's last error; the test fails when there is none.
    std::unique_ptr<IVorErrorInfo> lastError() {
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        EXPECT_TRUE(error != nullptr);
        return error;
    }

    testing_util::FakeRud fake_;
};

std::vector<std::string> texts(const vor::ArgList& arguments);

}  // namespace resource_test

#endif
