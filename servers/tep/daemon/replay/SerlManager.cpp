#include "servers/tep/daemon/replay/SerlManager.h"

#include "common/logging/ErrorLog.h"
#include "common/events/EventCodes.h"
#include "common/events/EventNotification.h"
#include "base/KeloI18n.h"
#include "servers/tep/daemon/replay/SERLLogWriter.h"
#include "servers/tep/daemon/replay/SerlServiceEvent.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "interfaces/instance/SiCdrHeader.h"
#include "base/VorException.h"
#include "common/logging/VorTraceDebugger.h"
#include "base/VorLogger.h"

#include <ace/Guard_T.h>
#include <log4cxx/logger.h>

#include <memory>
#include <vector>

namespace tep {

namespace {

VOR_LOGGER_REF(serlManagerLogger, "tep.backend.SerlManager")

// System event raised after a replay log was written: reason, method text,
// debug action text, log path.
const int32_t REPLAY_LOG_WRITTEN = vor::EVENT_SOA_DEBUG_SERVICE_EVENT_REPLAY;

enum OpCode : int32_t {
    DEREGISTER = 0,
    LOAD = 1,
    UNLOAD = 2,
    CREATE = 3,
    DESTROY = 4,
    BIND = 5,
    UNBIND = 6,
    INVOKE = 7,
    INTERRUPT = 8,
    UPDATE_SESSION = 17,
};

// The order in which the kept chains bring a fresh service process back.
const int32_t WRITE_ORDER[] = {LOAD, CREATE, BIND, UPDATE_SESSION, INVOKE, UNBIND, DESTROY, UNLOAD, DEREGISTER};

// " Finished.  hr: <r> sev: <s> code: <low 24 bits>"
void logResult(const char* operation, int32_t result) {
    LOG4CXX_DEBUG(serlManagerLogger(), operation << " Finished.  hr: <" << result << "> sev: <" << (result < 0 ? 1 : 0)
                                      << "> code: <" << (static_cast<uint32_t>(result) & 0xffffff) << ">");
}

// Runs the body; what it throws becomes a code with the error kept as the
// thread's last error and logged at WARN.
template <class Body>
int32_t guarded(Body&& body) {
    const int32_t result = VOR_GUARDED(body);
    if (result < 0) vor::logLastError(serlManagerLogger(), log4cxx::Level::getWarn());
    return result;
}

}  // namespace

SerlManager::SerlManager() = default;

SerlManager::~SerlManager() {
    ACE_GUARD(ACE_Recursive_Thread_Mutex, guard, lock_);
    closeReplayLog();
    clearAllEvents();
}

int32_t SerlManager::setNextEvent(const ACE_Message_Block* sent, const si::ICdrAble&, const si::CdrHeader& header,
                                  ServiceProperty& property) {
    const char* const name = "SerlManager::setNextEvent";
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, 0);
    bool customized = false;
    const int32_t result = guarded([&]() -> int32_t {
        const DebugSetting setting = property.getDebugSetting();
        if (setting == DEBUG_SETTING_NONE) return 0;
        std::unique_ptr<SerlServiceEvent> event(
            new SerlServiceEvent(header.getVersion(), header.getOpCode(), SerlServiceEvent::EVENT_SENT, sent));
        if (setting == DEBUG_SETTING_FULL) {
            if (!writer_) openReplayLog(property);
            writer_->write(*event);
            return 0;
        }
        customized = true;
        event->setEvent(SerlServiceEvent::EVENT_KEPT);
        LOG4CXX_DEBUG(serlManagerLogger(), name << " Entered. opCode: <" << event->getOpCode() << ">.");
        keepEvent(event.release());
        return 0;
    });
    if (customized || result < 0) logResult(name, result);
    return result;
}

void SerlManager::keepEvent(SerlServiceEvent* event) {
    const int32_t opCode = event->getOpCode();
    if (opCode == INTERRUPT) return interruptService(event);
    // The chains a request overtakes: what a fresh process would no longer need.
    static const std::map<int32_t, std::vector<int32_t>> dropped = {
        {DEREGISTER, {}},
        {UNLOAD, {}},
        {CREATE, {BIND, UPDATE_SESSION, INVOKE, UNBIND, DESTROY, UNLOAD, DEREGISTER}},
        {DESTROY, {BIND, UNBIND, UPDATE_SESSION, INVOKE}},
        {BIND, {UNBIND, UPDATE_SESSION, INVOKE}},
        {UNBIND, {INVOKE}},
        {INVOKE, {}},
        {UPDATE_SESSION, {INVOKE}},
    };
    if (opCode == LOAD) {
        VorTraceDebugger trace(serlManagerLogger(), "SerlManager::loadService");
        clearAllEvents();
        setEvent(event);
        lastOpCode_ = opCode;
        return;
    }
    const auto rule = dropped.find(opCode);
    if (rule == dropped.end()) {
        delete event;
        return;
    }
    VorTraceDebugger trace(serlManagerLogger(), "SerlManager::loadService");
    for (int32_t overtaken : rule->second) clearServiceEvent(overtaken);
    const auto updates = events_.find(UPDATE_SESSION);
    if (opCode == UPDATE_SESSION && updates != events_.end())
        updates->second->append(event);
    else
        setEvent(event);
    lastOpCode_ = opCode;
}

void SerlManager::setEvent(SerlServiceEvent* event) {
    const char* const name = "SerlManager::setEvent";
    LOG4CXX_DEBUG(serlManagerLogger(), name << " Entered. opCode: <" << event->getOpCode() << ">.");
    SerlServiceEvent*& chain = events_[event->getOpCode()];
    delete chain;
    chain = event;
    LOG4CXX_DEBUG(serlManagerLogger(), name << " Finished.");
}

void SerlManager::clearServiceEvent(int32_t opCode) {
    const char* const name = "SerlManager::clearServiceEvent";
    LOG4CXX_DEBUG(serlManagerLogger(), name << " Entered. opCode: <" << opCode << ">.");
    const auto found = events_.find(opCode);
    if (found != events_.end()) {
        delete found->second;
        events_.erase(found);
    }
    LOG4CXX_DEBUG(serlManagerLogger(), name << " Finished.");
}

void SerlManager::interruptService(SerlServiceEvent* event) {
    const char* const name = "SerlManager::interruptService";
    LOG4CXX_DEBUG(serlManagerLogger(), name << " Entered. Attaching interrupt to event: <" << lastOpCode_ << ">.");
    const auto found = events_.find(lastOpCode_);
    if (found != events_.end()) {
        found->second->append(event);
    } else {
        LOG4CXX_DEBUG(serlManagerLogger(), name << " Interrupt doesn't follow a valid state: <" << lastOpCode_ << ">.");
        delete event;
    }
    LOG4CXX_DEBUG(serlManagerLogger(), name << " Exited.");
}

void SerlManager::writeEvent(int32_t opCode) {
    const char* const name = "SerlManager::writeEvent";
    LOG4CXX_DEBUG(serlManagerLogger(), name << " Entered with opCode <" << opCode << ">.");
    const auto found = events_.find(opCode);
    if (found != events_.end()) {
        LOG4CXX_DEBUG(serlManagerLogger(), name << ". Writing service event <" << opCode << ">.");
        if (writer_)
            for (const SerlServiceEvent* event = found->second; event; event = event->getNext()) writer_->write(*event);
    } else {
        LOG4CXX_DEBUG(serlManagerLogger(), name << ". Nothing to write for service event <" << opCode << ">");
    }
    LOG4CXX_DEBUG(serlManagerLogger(), name << " Finished.");
}

void SerlManager::writeAllEvents() {
    LOG4CXX_DEBUG(serlManagerLogger(), "SerlManager::writeAllEvents Entered.");
    for (int32_t opCode : WRITE_ORDER) writeEvent(opCode);
    LOG4CXX_DEBUG(serlManagerLogger(), "SerlManager::writeAllEvents Finished.");
}

void SerlManager::clearAllEvents() {
    for (auto& entry : events_) delete entry.second;
    events_.clear();
}

void SerlManager::openReplayLog(const ServiceProperty& property) {
    closeReplayLog();
    // Made the writer before the path: when the folder cannot be made, a
    // "full" recorder keeps a writer without a log and tries no more.
    writer_ = new SERLLogWriter();
    ACE_CString directory, baseName;
    makeReplayLogPath(property, directory, baseName);
    replayLogPath_ = directory + baseName + ".serl";
    writer_->writeEnv(directory, baseName);
    writer_->open(replayLogPath_);
}

void SerlManager::closeReplayLog() {
    if (!writer_) return;
    writer_->close();
    delete writer_;
    writer_ = nullptr;
}

int32_t SerlManager::notifyServiceEvent(const ACE_CString& reason, ServiceMethod method, ServiceProperty& property,
                                        DebugAction debugAction, bool perform) {
    const char* const name = "SerlManager::notifyServiceEvent";
    const DebugSetting setting = property.getDebugSetting();
    LOG4CXX_DEBUG(serlManagerLogger(), name << " Entered. Method: <" << serviceMethodToText(method).c_str()
                                 << ">, ConfiguredDebugSetting: <" << debugSettingToText(setting).c_str()
                                 << ">, DebugAction: <" << debugActionToText(debugAction).c_str() << ">");
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock_, 0);
    const int32_t result = guarded([&]() -> int32_t {
        if (setting != DEBUG_SETTING_CUSTOMIZED || debugAction != DEBUG_ACTION_WRITE_REPLAY_FILES || !perform) {
            LOG4CXX_DEBUG(serlManagerLogger(), name << ". Did not perform debug action.");
            return 0;
        }
        if (method < 1 || method > 8) return 0;
        openReplayLog(property);
        writeAllEvents();
        const ACE_CString text = vor::formatMessage(REPLAY_LOG_WRITTEN, reason, serviceMethodToText(method),
                                                    debugActionToText(debugAction), replayLogPath_);
        vor::EventNotificationSingleton::instance()->raiseEvent(REPLAY_LOG_WRITTEN, text);
        closeReplayLog();
        return 0;
    });
    logResult(name, result);
    return result;
}

}  // namespace tep
