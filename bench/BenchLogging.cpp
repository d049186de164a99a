/*
 * Attaches a standard error appender to the log4cxx root logger, which other loggers inherit from;
 * meant to run once, since each call adds another appender.
 */
#include "bench/BenchLogging.h"

#include <log4cxx/consoleappender.h>
#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>

namespace bench {

void logToStandardError() {
    log4cxx::LayoutPtr layout(new log4cxx::PatternLayout(LOG4CXX_STR("%d %p [%t] %c - %m%n")));
    log4cxx::AppenderPtr appender(new log4cxx::ConsoleAppender(layout, log4cxx::ConsoleAppender::getSystemErr()));
    log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
    root->addAppender(appender);
    root->setLevel(log4cxx::Level::getInfo());
}

}  // namespace bench
