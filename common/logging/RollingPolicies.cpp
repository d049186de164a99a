/*
 * Holds an extra shared reference to each rolling policy handed in, so the policy's count cannot
 * reach zero while the process runs; the second function finds the policies by walking the current
 * loggers' appenders.
 */
#include "common/logging/RollingPolicies.h"

#include <log4cxx/logger.h>
#include <log4cxx/logmanager.h>
#include <log4cxx/rolling/rollingfileappender.h>

#include <mutex>
#include <vector>

namespace vor {

void keepRollingPolicyToTheEnd(const log4cxx::rolling::RollingPolicyPtr& policy) {
    if (!policy) return;
    static std::mutex lock;
    static auto* kept = new std::vector<log4cxx::rolling::RollingPolicyPtr>;  // never freed, on purpose
    std::lock_guard<std::mutex> hold(lock);
    kept->push_back(policy);
}

void keepConfiguredRollingPoliciesToTheEnd() {
    log4cxx::LoggerList loggers = log4cxx::LogManager::getCurrentLoggers();
    // getCurrentLoggers leaves the root logger out, so it is added here: an appender attached to
    // the root alone would otherwise be missed.
    loggers.push_back(log4cxx::Logger::getRootLogger());
    for (const log4cxx::LoggerPtr& logger : loggers)
        for (const log4cxx::AppenderPtr& appender : logger->getAllAppenders())
            if (auto rolling = log4cxx::cast<log4cxx::rolling::RollingFileAppender>(appender))
                keepRollingPolicyToTheEnd(rolling->getRollingPolicy());
}

}  // namespace vor
