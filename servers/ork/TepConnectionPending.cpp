// The requests and answers of task dispatch, cancellation and suspension,
// session binding and session updates. They are served by those parts of
// the connection; until then a request is refused as not sent and an answer
// is logged and dropped.
#include "TepConnectionObject.h"

#include "TepConnectionSupport.h"

using tepconn::logger;

int32_t TepConnectionObject::refuseRequest(const char* operation) {
    LOG4CXX_WARN(logger(), "TepConnectionObject::" << operation << "() : not sent, this connection does not serve "
                                                                   "the request yet; m_tepToRepresent='"
                                                   << m_tepToRepresent.c_str() << "'.");
    vor::setLastError(new VorErrorInfo(tepconn::TASK_NOT_SENT, TEP_LOCATION, "", operation, vor::ArgList()));
    return tepconn::TASK_NOT_SENT;
}

void TepConnectionObject::dropAnswer(const char* method) {
    LOG4CXX_DEBUG(logger(), "TepConnectionObject::" << method << "() : not handled yet, dropped; m_tepToRepresent='"
                                                    << m_tepToRepresent.c_str() << "'.");
}

int32_t TepConnectionObject::enqueueTaskRequest(uint32_t, const Ref<ITask>&) {
    return refuseRequest("enqueueTaskRequest");
}

int32_t TepConnectionObject::cancelTaskRequest(uint32_t, int32_t) { return refuseRequest("cancelTaskRequest"); }

int32_t TepConnectionObject::suspendTaskRequest(uint32_t, int32_t) { return refuseRequest("suspendTaskRequest"); }

int32_t TepConnectionObject::setContext(const Ref<ISSN>&, ACE_Message_Block* commonData) {
    if (commonData) commonData->release();  // taken over in every case
    return refuseRequest("setContext");
}

int32_t TepConnectionObject::removeContext() { return refuseRequest("removeContext"); }

int32_t TepConnectionObject::getTaskById(VorTaskId taskId, Ref<ITask>& task) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        const auto found = m_submitedTasks.find(taskId);
        if (found != m_submitedTasks.end()) {
            task = found->second;
            return 0;
        }
    }
    return refuseRequest("getTaskById");
}

int32_t TepConnectionObject::setReclaim(int32_t, bool* taskRunning) {
    if (taskRunning) *taskRunning = false;
    return refuseRequest("setReclaim");
}

int32_t TepConnectionObject::updateSession(const Ref<ISSN>&, const Ref<IVorContext>&) {
    return refuseRequest("updateSession");
}

void TepConnectionObject::BindServiceResult(Owned<IVorErrorInfo>, Owned<ACE_CString>, uint32_t,
                                            Owned<VorActionsInfo>) {
    dropAnswer("BindServiceResult");
}

void TepConnectionObject::UnbindServiceResult(Owned<IVorErrorInfo>, Owned<ACE_CString>, uint32_t,
                                              Owned<VorActionsInfo>) {
    dropAnswer("UnbindServiceResult");
}

void TepConnectionObject::EnqueueTaskResult(Owned<IVorErrorInfo>, Owned<ACE_CString>, uint32_t,
                                            Owned<TaskOutputVector>, Owned<VorActionsInfo>) {
    dropAnswer("EnqueueTaskResult");
}

void TepConnectionObject::DequeueTaskResult(Owned<IVorErrorInfo>, Owned<ACE_CString>, uint32_t, Owned<TaskIdList>) {
    dropAnswer("DequeueTaskResult");
}

void TepConnectionObject::KillTaskResult(Owned<IVorErrorInfo>, Owned<ACE_CString>, uint32_t, Owned<TaskIdList>) {
    dropAnswer("KillTaskResult");
}

void TepConnectionObject::SuspendTaskResult(Owned<IVorErrorInfo>, Owned<ACE_CString>, uint32_t, Owned<TaskIdList>) {
    dropAnswer("SuspendTaskResult");
}

void TepConnectionObject::UpdateSessionResult(Owned<IVorErrorInfo>, Owned<ACE_CString>, uint32_t, Owned<uint32_t>) {
    dropAnswer("UpdateSessionResult");
}
