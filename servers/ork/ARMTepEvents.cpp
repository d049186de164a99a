// What the application resource manager hears of its instance-manager
// connections. Its own handling of these events comes with instance-manager
// registration and task dispatch; until then most are only logged.
#include "ARM.h"

#include "ErrorLog.h"
#include "IOutput.h"
#include "IVorTep.h"
#include "TaskRecords.h"
#include "VorException.h"

#include <log4cxx/logger.h>

#include <memory>

namespace {

log4cxx::LoggerPtr logger() {
    static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("ork.orkcore.ARM");
    return instance;
}

ACE_CString idOf(const Ref<IVorTep>& tep) { return tep ? tep->getTepId() : ACE_CString("0"); }

}  // namespace

void ARM::onReady(int32_t code, const Ref<IVorTep>& tep, const ACE_CString& serviceName, VorActionsInfo*) {
    LOG4CXX_DEBUG(logger(), "ARM::onReady() : TepId='" << idOf(tep).c_str() << "' hr='" << code << "' service='"
                                                       << serviceName.c_str() << "' (not handled yet).");
}

void ARM::OnTepCommLost(int32_t code, const Ref<ISSN>&, const Ref<IVorTep>& tep, const ACE_CString&) {
    LOG4CXX_DEBUG(logger(), "ARM::OnTepCommLost() : TepId='" << idOf(tep).c_str() << "' hr='" << code
                                                              << "' (not handled yet).");
}

void ARM::OnTepCleanup(int32_t code, const Ref<IVorTep>& tep) {
    LOG4CXX_DEBUG(logger(), "ARM::OnTepCleanup() : TepId='" << idOf(tep).c_str() << "' hr='" << code
                                                             << "' (not handled yet).");
}

void ARM::onTepReclaim(const Ref<IVorTep>& tep, const Ref<ISSN>&) {
    LOG4CXX_DEBUG(logger(), "ARM::onTepReclaim() : TepId='" << idOf(tep).c_str() << "' (not handled yet).");
}

int32_t ARM::onResult(int32_t code, const Ref<IVorTep>& tep, uint32_t, IOutput* output, VorActionsInfo* decision) {
    // Routed to the task's session; what comes next for the instance manager
    // is the scheduling's.
    const Ref<ITask> task = output ? output->getTask() : Ref<ITask>();
    const Ref<ISSN> session = task ? task->getSession() : Ref<ISSN>();
    LOG4CXX_DEBUG(logger(), "ARM::onResult() : TepId='" << idOf(tep).c_str() << "' hr='" << code << "' taskId='"
                                                        << (task ? task->getId() : 0) << "'.");
    if (session) session->onResult(code, tep, task, output, decision);
    return 0;
}

int32_t ARM::onSetContext(int32_t code, const Ref<ISSN>&, const Ref<IVorTep>& tep, VorActionsInfo*) {
    LOG4CXX_DEBUG(logger(), "ARM::onSetContext() : TepId='" << idOf(tep).c_str() << "' hr='" << code
                                                             << "' (not handled yet).");
    return 0;
}

int32_t ARM::onRemoveContext(int32_t code, const Ref<ISSN>&, const Ref<IVorTep>& tep, const ACE_CString&,
                             VorActionsInfo*) {
    LOG4CXX_DEBUG(logger(), "ARM::onRemoveContext() : TepId='" << idOf(tep).c_str() << "' hr='" << code
                                                                << "' (not handled yet).");
    return 0;
}

int32_t ARM::onSessionUpdate(int32_t code, const Ref<IVorTep>& tep, const Ref<ISSN>& session,
                             uint32_t updateSeqNum) {
    LOG4CXX_DEBUG(logger(), "ARM::onSessionUpdate() : TepId='" << idOf(tep).c_str() << "' hr='" << code
                                                                << "' updateSeqNum='" << updateSeqNum << "'.");
    if (code != 0) {
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (error) vor::logError(logger(), log4cxx::Level::getError(), *error);
    }
    if (!session || !tep) return 0;
    // One update after the other: the next goes out once this one is answered.
    if (session->onSessionUpdate(tep, updateSeqNum)) {
        bool waitForAck = false;
        session->dispatchSessionUpdate(tep, updateSeqNum + 1, waitForAck);
    }
    return 0;
}

int32_t ARM::OnCancelTask(int32_t code, const Ref<IVorTep>& tep, const Ref<ITask>&) {
    LOG4CXX_DEBUG(logger(), "ARM::OnCancelTask() : TepId='" << idOf(tep).c_str() << "' hr='" << code
                                                             << "' (not handled yet).");
    return 0;
}

int32_t ARM::OnSuspendTask(int32_t code, const Ref<IVorTep>& tep, const Ref<ISSN>& session, const Ref<ITask>& task) {
    LOG4CXX_DEBUG(logger(), "ARM::OnSuspendTask() : TepId='" << idOf(tep).c_str() << "' hr='" << code << "'.");
    if (session) session->onSuspendTask(tep, task);
    return 0;
}
