#include "OrkLumConnector.h"

#include "Channel.h"

#include <log4cxx/logger.h>

namespace {

log4cxx::LoggerPtr logger() {
    static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("ork.OrkLumConnector");
    return instance;
}

}  // namespace

OrkLumConnector* OrkLumConnector::instance() {
    // Never destroyed: the signal thread and messaging threads may reach it
    // until the process ends.
    static OrkLumConnector* const connector = new OrkLumConnector();
    return connector;
}

bool OrkLumConnector::init(const ACE_CString& urlToLUM, const ACE_CString& orkId) {
    urlToLUM_ = urlToLUM;
    orkId_ = orkId;
    LOG4CXX_DEBUG(logger(), ".......m_urlToLUM='" << urlToLUM_.c_str() << "', m_orkId='" << orkId_.c_str() << "'");
    return true;
}

bool OrkLumConnector::startup() {
    LOG4CXX_DEBUG(logger(), "OrkLumConnector::startup() : registering with a director is not available yet.");
    return false;
}

int32_t OrkLumConnector::shutdown() { return signalCleanUp(); }

int32_t OrkLumConnector::signalCleanUp() {
    shutdownEvent_.signal();
    return 0;
}

void OrkLumConnector::waitForShutdown() { shutdownEvent_.wait(); }

int32_t OrkLumConnector::reconectFromLUM(tranzo::Channel* channel) {
    if (channel) channel->release();
    return 0;
}

bool OrkLumConnector::cleanup() { return true; }
