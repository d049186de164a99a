// The driver factory, the TCP driver's start and its result texts.
#include "messaging/driver/DriverErrors.h"
#include "messaging/tests/DriverTestSupport.h"

#include "testing/Eventually.h"
#include "testing/RunInChild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace drvtest;

TEST(TcpDriverTest, FactoryMakesTheTcpDriverByNameOrWithoutOne) {
    // Both entries are cast to const char* because a string literal and nullptr have no common
    // type the list could deduce. A null name selects the same driver as "TCPIPv4".
    for (const char* name : {static_cast<const char*>("TCPIPv4"), static_cast<const char*>(nullptr)}) {
        tranzodrv::Driver* driver = nullptr;
        ASSERT_EQ(0, tranzo::createDriver(&driver, 2, nullptr, name, nullptr));
        ASSERT_NE(nullptr, dynamic_cast<tranzoTcpDrv::TcpDriver*>(driver));
        EXPECT_STREQ("0.0.0.0:0", driver->anyAddress());
        driver->destroy();
    }
}

TEST(TcpDriverTest, FactoryRefusesOtherNames) {
    // The match is exact and respects case, so "tcpipv4" is refused. An empty name is also refused
    // and doesn't count as the null default.
    for (const char* name : {"UDP", "", "tcpipv4", "tcpipv4ssl"}) {
        // The pointer starts out non-null so that the null check below shows the factory cleared
        // it on failure. It is never dereferenced.
        tranzodrv::Driver* driver = reinterpret_cast<tranzodrv::Driver*>(0x1);
        EXPECT_EQ(-22, tranzo::createDriver(&driver, 2, nullptr, name, nullptr)) << name;
        EXPECT_EQ(nullptr, driver) << name;
    }
}

TEST(TcpDriverTest, FewerThanOneThreadStartsFourWorkersBeforeTheConstructorReturns) {
    // Zero and a negative count both give four workers. The 7 further down is taken as it stands,
    // so the default replaces just the counts below one.
    for (int32_t threads : {0, -3}) {
        tranzoTcpDrv::TcpDriver* driver = makeDriver(threads);
        ASSERT_NE(nullptr, driver);
        EXPECT_TRUE(driver->initialised());
        EXPECT_EQ(4, driver->threadCount());
        // This is read once, without polling, so the workers must already count as running when
        // makeDriver returns.
        EXPECT_EQ(4, driver->runningWorkers());
        driver->destroy();
    }
    tranzoTcpDrv::TcpDriver* driver = makeDriver(7);
    ASSERT_NE(nullptr, driver);
    EXPECT_EQ(7, driver->runningWorkers());
    driver->destroy();
}

namespace {

using testing_util::threadCount;

// Destroys the driver from the worker it runs on.
struct DestroyingTask : aio::Task {
    tranzoTcpDrv::TcpDriver* driver = nullptr;
    std::atomic<bool> ran{false};
    void runTask(intptr_t) override {
        driver->destroy();
        // Set after destroy() has returned, so a waiter that sees true knows the call came back on
        // the worker. It is atomic because the worker writes it and the test thread reads it.
        ran = true;
    }
};

}  // namespace

// A driver whose last user lets go of it inside a completion is destroyed on
// one of its own workers, which cannot join itself (before, the join threw
// and the process ended): every worker still ends.
TEST(TcpDriverTest, ADriverDestroyedOnItsOwnWorkerStillEndsEveryWorker) {
    // A runtime that adds a helper thread with the process's first new thread
    // (the thread sanitizer's) has it before the count.
    std::thread([] {}).join();
    // The baseline for both later checks: three more threads while the driver lives, and exactly
    // this number once it has gone.
    const int before = threadCount();
    DestroyingTask task;
    task.driver = makeDriver(3);
    ASSERT_NE(nullptr, task.driver);
    EXPECT_EQ(before + 3, threadCount());
    task.driver->engine()->postTask(&task, 0);
    // The task lives on this stack frame, so the test waits for it to run before going on.
    ASSERT_TRUE(testing_util::eventually([&] { return task.ran.load(); }));
    // Polled because the worker that ran the task is still alive when ran turns true and ends a
    // little later.
    EXPECT_TRUE(testing_util::eventually([&] { return threadCount() == before; }))
        << threadCount() << " threads, " << before << " before the driver";
}

TEST(TcpDriverTest, ResultTexts) {
    tranzoTcpDrv::TcpDriver* driver = makeDriver(1);
    ASSERT_NE(nullptr, driver);
    // Zero is success, positive results read as a timeout whether small or huge, and negative
    // results carry an error number with its sign flipped. An unknown one is printed without the
    // sign, so -123456 gives 123456.
    EXPECT_STREQ("No error", driver->strerror(0));
    EXPECT_STREQ("Operation timeout", driver->strerror(1));
    EXPECT_STREQ("Operation timeout", driver->strerror(1700000000));
    EXPECT_STREQ("Operation aborted", driver->strerror(-995));
    EXPECT_NE(std::string::npos, std::string(driver->strerror(-10057)).find("not connected"));
    EXPECT_NE(std::string::npos, std::string(driver->strerror(-10061)).find("refused"));
    EXPECT_STREQ("Invalid argument", driver->strerror(-22));
    EXPECT_STREQ("Bad file descriptor", driver->strerror(-9));
    EXPECT_STREQ("unknown error : 123456", driver->strerror(-123456));
    driver->destroy();
}

TEST(TcpDriverTest, LinuxErrorsBecomeTheSystemsNumbers) {
    EXPECT_EQ(10054, tranzodrv::systemError(ECONNRESET));
    EXPECT_EQ(10061, tranzodrv::systemError(ECONNREFUSED));
    EXPECT_EQ(10057, tranzodrv::systemError(ENOTCONN));
    // EPIPE shares 10057 with ENOTCONN, so the mapping can't be turned back into a unique errno.
    EXPECT_EQ(10057, tranzodrv::systemError(EPIPE));
    EXPECT_EQ(10047, tranzodrv::systemError(EAFNOSUPPORT));
    EXPECT_EQ(10048, tranzodrv::systemError(EADDRINUSE));
    EXPECT_EQ(10060, tranzodrv::systemError(ETIMEDOUT));
    EXPECT_EQ(995, tranzodrv::systemError(ECANCELED));
    // These last errors and zero keep their own value, while the socket errors above move to the
    // Windows numbers.
    EXPECT_EQ(22, tranzodrv::systemError(EINVAL));
    EXPECT_EQ(9, tranzodrv::systemError(EBADF));
    EXPECT_EQ(12, tranzodrv::systemError(ENOMEM));
    EXPECT_EQ(0, tranzodrv::systemError(0));
}

TEST(TcpDriverTest, DriverLinesGoThroughTheLoggerOnlyWhileItIsEnabled) {
    class CountingLogger : public tranzodrv::Logger {
    public:
        void log(const char*, int, const char*, ...) override { ++lines; }
        bool isEnabled() override { return enabled; }
        std::atomic<int> lines{0};
        bool enabled = false;
    } logger;
    tranzoTcpDrv::TcpDriver* driver = makeDriver(1, &logger);
    ASSERT_NE(nullptr, driver);
    tranzodrv::Channel* channel = driver->createChannel();
    channel->destroy();
    // The count covers the driver's construction as well as the channel's life, so neither may log
    // while the logger is disabled.
    EXPECT_EQ(0, logger.lines.load());
    // The flag changes after the driver was built, so this passes only if isEnabled() is asked
    // again later and not remembered from the start.
    logger.enabled = true;
    channel = driver->createChannel();
    channel->destroy();
    EXPECT_GT(logger.lines.load(), 0);
    driver->destroy();
}
