#include "servers/lum/admin/commands/AdminTaskControlCommand.h"

#include "interfaces/adminsoap/AdminSoap.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

namespace {
VOR_LOGGER(adminTaskControlCommandLogger, "lum.adminManager.LumAdminTaskControlCommand")

const int32_t KIND_CONTROL_TASK = 12;
}  // namespace

AdminTaskControlCommand::AdminTaskControlCommand(struct soap* context, const AdminManagers& managers,
                                                 const ACE_CString& appName, uint32_t sessionId,
                                                 const struct kelo__TaskIDVector* taskIds, const ACE_CString& comment,
                                                 const ACE_CString& filter)
    : LumAdminCommand(context, managers, appName), m_comment(comment), m_filter(filter), m_sessionId(sessionId) {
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
