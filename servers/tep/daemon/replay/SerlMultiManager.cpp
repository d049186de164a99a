#include "servers/tep/daemon/replay/SerlMultiManager.h"

#include "common/logging/ErrorLog.h"
#include "servers/tep/daemon/replay/SerlManager.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "base/VorException.h"
#include "common/logging/VorTraceDebugger.h"
#include "base/VorLogger.h"

#include <ace/Guard_T.h>
#include <log4cxx/logger.h>

namespace tep {

namespace {

VOR_LOGGER_REF(serlMultiManagerLogger, "tep.backend.SerlMultiManager")

std::string keyOf(const ServiceProperty& property) {
    return std::string(property.getInstanceKey().c_str(), property.getInstanceKey().length());
}

// Runs the body under the operation's name: a throw becomes a code with the
// error kept as the thread's last error and logged at WARN; the result line
// follows.
template <class Body>
int32_t reported(const char* name, Body&& body) {
    const int32_t result = VOR_GUARDED(body);
    if (result < 0) vor::logLastError(serlMultiManagerLogger(), log4cxx::Level::getWarn());
    LOG4CXX_DEBUG(serlMultiManagerLogger(), name << " Finished.  hr: <" << result << "> sev: <" << (result < 0 ? 1 : 0)
                                 << "> code: <" << (static_cast<uint32_t>(result) & 0xffffff) << ">");
    return result;
}

}  // namespace

SerlMultiManager* SerlMultiManager::instance() {
    static SerlMultiManager manager;
    return &manager;
}

SerlMultiManager::~SerlMultiManager() { removeAllSerlManagers(); }

SerlManager* SerlMultiManager::getSerlManager(const ServiceProperty& property) {
    const char* const name = "SerlMultiManager::getSerlManager";
    VorTraceDebugger trace(serlMultiManagerLogger(), name);
    SerlManager*& recorder = recorders_[keyOf(property)];
    if (recorder) {
        LOG4CXX_DEBUG(serlMultiManagerLogger(), name << " Getting existing SerlManager under key: <"
                                     << property.getInstanceKey().c_str() << ">.");
    } else {
        LOG4CXX_DEBUG(serlMultiManagerLogger(), name << " Creating new SerlManager under key: <"
                                     << property.getInstanceKey().c_str() << ">.");
        recorder = new SerlManager();
    }
    return recorder;
}

bool SerlMultiManager::recordsRequests(const ServiceProperty& property) {
    return property.getDebugSetting() != DEBUG_SETTING_NONE;
}

bool SerlMultiManager::mayWriteReplayLog(const ServiceProperty& property) {
    return property.getDebugSetting() == DEBUG_SETTING_CUSTOMIZED;
}

// Both run once per task: without a debug setting they return before the
// process-wide lock and the recorder's lookup.
int32_t SerlMultiManager::setNextEvent(const ACE_Message_Block* sent, const si::ICdrAble& message,
                                       const si::CdrHeader& header, ServiceProperty& property) {
    if (!recordsRequests(property)) return 0;
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, 1);
    return reported("SerlMultiManager::setNextEvent", [&]() -> int32_t {
        return getSerlManager(property)->setNextEvent(sent, message, header, property);
    });
}

int32_t SerlMultiManager::notifyServiceEvent(const ACE_CString& text, ServiceMethod method, ServiceProperty& property,
                                             DebugAction debugAction, bool perform) {
    if (!mayWriteReplayLog(property)) return 0;
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, 1);
    return reported("SerlMultiManager::notifyServiceEvent", [&]() -> int32_t {
        return getSerlManager(property)->notifyServiceEvent(text, method, property, debugAction, perform);
    });
}

int32_t SerlMultiManager::removeSerlManager(ServiceProperty& property) {
    const char* const name = "SerlMultiManager::removeSerlManager";
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, 1);
    return reported(name, [&]() -> int32_t {
        const auto found = recorders_.find(keyOf(property));
        if (found == recorders_.end()) {
            LOG4CXX_DEBUG(serlMultiManagerLogger(), name << " No SerlManager to remove under key: <"
                                         << property.getInstanceKey().c_str() << ">.");
            return 0;
        }
        LOG4CXX_DEBUG(serlMultiManagerLogger(), name << " Removing SerlManager under key: <" << property.getInstanceKey().c_str()
                                     << ">.");
        SerlManager* recorder = found->second;
        recorders_.erase(found);
        delete recorder;
        return 0;
    });
}

void SerlMultiManager::removeAllSerlManagers() {
    ACE_GUARD(ACE_Recursive_Thread_Mutex, guard, lock_);
    for (auto& entry : recorders_) delete entry.second;
    recorders_.clear();
}

}  // namespace tep
