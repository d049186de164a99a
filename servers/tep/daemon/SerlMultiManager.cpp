#include "SerlMultiManager.h"

#include "ServiceProperty.h"

#include <log4cxx/logger.h>

namespace tep {

namespace {
log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("tep.backend.SerlMultiManager");
    return instance;
}
}  // namespace

SerlMultiManager* SerlMultiManager::instance() {
    static SerlMultiManager manager;
    return &manager;
}

int32_t SerlMultiManager::setNextEvent(const ACE_Message_Block*, const si::ICdrAble&, const si::CdrHeader&,
                                       ServiceProperty&) {
    return 0;
}

int32_t SerlMultiManager::notifyServiceEvent(const ACE_CString& text, ServiceMethod method, ServiceProperty& property,
                                             DebugAction debugAction, bool applyDebugAction) {
    // No recorder keeps events yet, so there is nothing to write.
    LOG4CXX_DEBUG(logger(), "SerlMultiManager::notifyServiceEvent(): " << text.c_str() << " Entered. Method: <"
                                << serviceMethodToText(method).c_str() << ">, ConfiguredDebugSetting: <"
                                << debugSettingToText(property.getDebugSetting()).c_str() << ">, DebugAction: <"
                                << debugActionToText(debugAction).c_str() << ">, apply: <" << applyDebugAction
                                << ">. Did not perform debug action.");
    return 0;
}

int32_t SerlMultiManager::removeSerlManager(ServiceProperty& property) {
    LOG4CXX_DEBUG(logger(), "SerlMultiManager::removeSerlManager(): No SerlManager to remove under key: <"
                                << property.getInstanceKey().c_str() << ">");
    return 0;
}

}  // namespace tep
