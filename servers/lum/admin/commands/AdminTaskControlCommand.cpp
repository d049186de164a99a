#include "AdminTaskControlCommand.h"

#include "AdminSoap.h"
#include "VorException.h"

#include <log4cxx/logger.h>

namespace {
log4cxx::LoggerPtr adminTaskControlCommandLogger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("lum.adminManager.LumAdminTaskControlCommand");
    return instance;
}

const int32_t KIND_CONTROL_TASK = 12;
}  // namespace

AdminTaskControlCommand::AdminTaskControlCommand(struct soap* context, const ACE_CString& appName,
                                                 uint32_t sessionId, const struct kelo__TaskIDVector* taskIds,
                                                 const ACE_CString& comment, const ACE_CString& filter)
    : LumAdminCommand(context, appName), m_comment(comment), m_filter(filter), m_sessionId(sessionId) {
    copyAppList(taskIds);
}

void AdminTaskControlCommand::copyAppList(const struct kelo__TaskIDVector* taskIds) {
    LOG4CXX_DEBUG(adminTaskControlCommandLogger(), "AdminTaskControlCommand::copyAppList()" << ": " << " Entered...");
    if (!taskIds || !taskIds->__ptr) return;
    for (int i = 0; i < taskIds->__size; ++i) m_taskIds.push_back(taskIds->__ptr[i].taskId);
}

int32_t AdminTaskControlCommand::checkPermission() {
    return VOR_GUARDED([&]() -> int32_t {
        ACE_CString consumerId;
        getConsumerId(consumerId, m_appName, "");
        return checkUserPermission(consumerId, KIND_CONTROL_TASK);
    });
}

int32_t AdminTaskControlCommand::execute(const ACE_CString&) {
    return executeControl("AdminTaskControlCommand::execute()", adminTaskControlCommandLogger());
}
