/*
 * Logs accepted connections and keeps the handler's reference count, deleting the handler when the
 * last reference is released.
 */
#include "LumListenerHandler.h"

#include <log4cxx/logger.h>

LumListenerHandler::LumListenerHandler(const char* interfaceName, const char* loggerName)
    : interfaceName_(interfaceName), loggerName_(loggerName) {}

void LumListenerHandler::accept_CB(int32_t code, const char* peerName, tranzo::Channel*) {
    if (code != 0) return;
    LOG4CXX_DEBUG(log4cxx::Logger::getLogger(loggerName_.c_str()),
                  interfaceName_.c_str() << ": " << "Accepted connection from: " << (peerName ? peerName : ""));
}

tranzo::CompletionHandler* LumListenerHandler::reference() {
    references_.fetch_add(1);
    return this;
}

int LumListenerHandler::release() {
    // fetch_sub gives the count before the subtraction, so 1 is taken off again. The result is
    // kept in a local because the member is gone after the delete.
    const int32_t count = references_.fetch_sub(1) - 1;
    if (count == 0) delete this;
    return count;
}
