#include "base/VorAssert.h"

#include <log4cxx/logger.h>

#include <sstream>

namespace vor {

void assertFailed(const char* condition, const char* file, long line) {
    std::ostringstream text;
    text << "VOR_ASSERT: <" << condition << "> failed File: " << file << " Line: " << line;
    // Written without a level check, whatever the root logger's level.
    log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
    root->forcedLog(log4cxx::Level::getError(), text.str(), LOG4CXX_LOCATION);
}

}  // namespace vor
