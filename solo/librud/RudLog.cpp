#include "solo/librud/RudLog.h"

#include <string>

namespace rud {

void logMessageArgs(const log4cxx::LoggerPtr& logger, const log4cxx::LevelPtr& level, const char* method,
                    int32_t messageId, const vor::ArgList& args) {
    ACE_CString text = vor::formatMessageArgs(messageId, args);
    std::string line = std::string(method) + " " + (text.length() ? text.c_str() : "ERROR");
    logger->forcedLog(level, line, LOG4CXX_LOCATION);
}

}  // namespace rud
