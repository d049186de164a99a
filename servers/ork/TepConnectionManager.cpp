/*
 * Keeps the listen URL given to init() in one process-wide object; startup() logs that URL and
 * opens nothing.
 */
#include "TepConnectionManager.h"

#include <log4cxx/logger.h>

namespace {

log4cxx::LoggerPtr logger() {
    static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("ork.tepconnection.TepConnectionManager");
    return instance;
}

}  // namespace

TepConnectionManager* TepConnectionManager::instance() {
    static TepConnectionManager* const manager = new TepConnectionManager();
    return manager;
}

// Stores the URL under the lock and reports success whatever its text. It has to run before
// startup(), which otherwise logs an empty URL.
bool TepConnectionManager::init(const ACE_CString& listenUrl) {
    std::lock_guard<std::mutex> guard(lock_);
    listenUrl_ = listenUrl;
    return true;
}

void TepConnectionManager::startup() {
    LOG4CXX_DEBUG(logger(), "TepConnectionManager::startup() : no instance-manager listener yet (URL '"
                                << listenUrl_.c_str() << "').");
}

ACE_CString TepConnectionManager::getListenAddr() { return ACE_CString(); }

void TepConnectionManager::clean() {}
