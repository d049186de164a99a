// tranzo::DrvLogger.
#include "messaging/driver/DrvLogger.h"
#include "base/KeloI18n.h"

#include <gtest/gtest.h>

#include <log4cxx/appenderskeleton.h>
#include <log4cxx/logger.h>
#include <log4cxx/spi/loggingevent.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Stores text and numeric level in two parallel vectors, so the same index in both describes one
// event. append() takes the lock, while the tests read without it: they log from their own thread
// and read after log() has returned.
class CollectingAppender : public log4cxx::AppenderSkeleton {
public:
    void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
        std::lock_guard<std::mutex> guard(lock);
        messages.push_back(event->getMessage());
        levels.push_back(event->getLevel()->toInt());
    }
    void close() override {}
    bool requiresLayout() const override { return false; }
    std::mutex lock;
    std::vector<std::string> messages;
    std::vector<int> levels;
};

class DrvLoggerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }
    void SetUp() override {
        appender = std::make_shared<CollectingAppender>();
        logger = log4cxx::Logger::getLogger("tranzodrv");
        logger->addAppender(appender);
    }
    void TearDown() override {
        // log4cxx hands out one logger per name for the whole process, so the appender and the
        // level have to be taken back or they would carry over into the next test. A null level
        // makes the logger inherit its parent's again.
        logger->removeAppender(appender);
        logger->setLevel(nullptr);
    }
    std::shared_ptr<CollectingAppender> appender;
    log4cxx::LoggerPtr logger;
};

TEST_F(DrvLoggerTest, BelowAllNothingIsBuiltOrWritten) {
    // TRACE is the next level above ALL, so even the most detailed ordinary setting leaves the
    // driver's lines off.
    logger->setLevel(log4cxx::Level::getTrace());
    tranzo::DrvLogger drvLogger;
    EXPECT_FALSE(drvLogger.isEnabled());
    drvLogger.log("File.cpp", 12, "text %d", 1);
    EXPECT_TRUE(appender->messages.empty());
}

TEST_F(DrvLoggerTest, WritesTheErrorRecordFormOfMessage61001AtAll) {
    logger->setLevel(log4cxx::Level::getAll());
    tranzo::DrvLogger drvLogger;
    EXPECT_TRUE(drvLogger.isEnabled());
    drvLogger.log("TcpChannel.cpp", 321, "TcpChannel::destroy(): channel=%s", "X");
    ASSERT_EQ(1u, appender->messages.size());
    EXPECT_EQ(log4cxx::Level::getAll()->toInt(), appender->levels[0]);
    const std::string& line = appender->messages[0];
    EXPECT_EQ(0u, line.find("Code[S61001]: ")) << line;
    EXPECT_NE(std::string::npos, line.find("TcpChannel.cpp:321")) << line;
    EXPECT_NE(std::string::npos, line.find("TcpChannel::destroy(): channel=X")) << line;
    // The low 16 bits hold the message number: 0xee49 is 61001.
    EXPECT_EQ(0x0500ee49, tranzo::DrvLogger::LOG_CODE);
}

TEST_F(DrvLoggerTest, LongLinesAreCutAt1023Characters) {
    logger->setLevel(log4cxx::Level::getAll());
    tranzo::DrvLogger drvLogger;
    std::string longText(3000, 'q');
    drvLogger.log("F.cpp", 1, "%s", longText.c_str());
    ASSERT_EQ(1u, appender->messages.size());
    const std::string& line = appender->messages[0];
    // The run of q's is measured instead of the line, because the record puts text of its own
    // before the driver's. 3000 go in and 1023 come out: the cut applies to the formatted text.
    size_t first = line.find('q');
    ASSERT_NE(std::string::npos, first);
    size_t count = 0;
    for (size_t i = first; i < line.size() && line[i] == 'q'; ++i) ++count;
    EXPECT_EQ(1023u, count);
}

TEST_F(DrvLoggerTest, OneProcessWideInstance) {
    EXPECT_EQ(tranzo::DrvLogger::instance(), tranzo::DrvLogger::instance());
    EXPECT_NE(nullptr, tranzo::DrvLogger::instance());
}

}  // namespace
