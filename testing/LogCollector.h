#ifndef TESTING_LOGCOLLECTOR_H
#define TESTING_LOGCOLLECTOR_H

#include <log4cxx/appenderskeleton.h>
#include <log4cxx/logger.h>
#include <log4cxx/spi/loggingevent.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testing_util {

// While it lives, collects the level and text of every line that reaches one
// logger (opened down to the given level), from every thread. Tests read the
// lines or wait for one with a time limit.
class LogCollector {
public:
    struct Line {
        std::string level;
        std::string message;
        // When the line was written.
        std::chrono::steady_clock::time_point at;
    };

    explicit LogCollector(const std::string& loggerName, const log4cxx::LevelPtr& level = log4cxx::Level::getAll())
        : LogCollector(log4cxx::Logger::getLogger(loggerName), level) {}
    explicit LogCollector(const log4cxx::LoggerPtr& logger, const log4cxx::LevelPtr& level = log4cxx::Level::getAll())
        : logger_(logger), previous_(logger_->getLevel()), appender_(std::make_shared<Appender>()) {
        logger_->setLevel(level);
        logger_->addAppender(appender_);
    }
    ~LogCollector() {
        logger_->removeAppender(appender_);
        logger_->setLevel(previous_);
    }
    LogCollector(const LogCollector&) = delete;
    LogCollector& operator=(const LogCollector&) = delete;

    std::vector<Line> lines() const {
        std::lock_guard<std::mutex> guard(appender_->lock);
        return appender_->lines;
    }
    std::vector<std::string> messagesAt(const std::string& level) const {
        std::vector<std::string> found;
        for (const Line& line : lines())
            if (line.level == level) found.push_back(line.message);
        return found;
    }
    // The first line at the level holding the fragment, waiting up to timeoutMs.
    bool waitFor(const std::string& level, const std::string& fragment, std::string* found = nullptr,
                 int timeoutMs = 5000) const {
        std::unique_lock<std::mutex> guard(appender_->lock);
        return appender_->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
            for (const Line& line : appender_->lines)
                if (line.level == level && line.message.find(fragment) != std::string::npos) {
                    if (found) *found = line.message;
                    return true;
                }
            return false;
        });
    }
    bool contains(const std::string& level, const std::string& fragment) const {
        return waitFor(level, fragment, nullptr, 0);
    }

private:
    struct Appender : public log4cxx::AppenderSkeleton {
        mutable std::mutex lock;
        std::condition_variable changed;
        std::vector<Line> lines;
        void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
            std::lock_guard<std::mutex> guard(lock);
            lines.push_back(Line{event->getLevel()->toString(), event->getMessage(), std::chrono::steady_clock::now()});
            changed.notify_all();
        }
        void close() override {}
        bool requiresLayout() const override { return false; }
    };

    log4cxx::LoggerPtr logger_;
    log4cxx::LevelPtr previous_;
    std::shared_ptr<Appender> appender_;
};

}  // namespace testing_util

#endif
