#ifndef TESTING_LOGCOLLECTOR_H
#define TESTING_LOGCOLLECTOR_H

#include <log4cxx/appenderskeleton.h>
#include <log4cxx/logger.h>
#include <log4cxx/spi/loggingevent.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testing_util {

// While it lives, collects the level and text of every line that reaches the
// named logger, which is opened down to the given level.
class LogCollector {
public:
    typedef std::pair<std::string, std::string> Line;  // level name, message

    explicit LogCollector(const std::string& loggerName,
                          const log4cxx::LevelPtr& level = log4cxx::Level::getAll())
        : logger_(log4cxx::Logger::getLogger(loggerName)), previous_(logger_->getLevel()),
          appender_(std::make_shared<Appender>()) {
        logger_->setLevel(level);
        logger_->addAppender(appender_);
    }
    ~LogCollector() {
        logger_->removeAppender(appender_);
        logger_->setLevel(previous_);
    }
    LogCollector(const LogCollector&) = delete;
    LogCollector& operator=(const LogCollector&) = delete;

    const std::vector<Line>& lines() const { return appender_->lines; }
    std::vector<std::string> messagesAt(const std::string& level) const {
        std::vector<std::string> found;
        for (const Line& line : appender_->lines)
            if (line.first == level) found.push_back(line.second);
        return found;
    }

private:
    class Appender : public log4cxx::AppenderSkeleton {
    public:
        std::vector<Line> lines;
        void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
            lines.emplace_back(event->getLevel()->toString(), event->getMessage());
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
